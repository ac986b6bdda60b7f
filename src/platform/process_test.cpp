/*
 * Checks what RunProgram promises on every platform, and how StatPath classifies paths. Fake
 * programs record their arguments and exit with a chosen status.
 */
#include "platform/process.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/file_problem.h"
#include "platform/file_status.h"
#include "support/fake_program.h"

namespace halvane::platform {
namespace {

using support::FakeProgramCalls;
using support::TempDir;
using support::WriteFakeProgram;

TEST(RunProgramTest, PassesEachArgumentWholeAndReportsTheExitStatus) {
  TempDir dir;
  std::string ok = dir.File("ok"), failing = dir.File("failing");
  WriteFakeProgram(ok, 0);
  WriteFakeProgram(failing, 1);

  base::Status s = RunProgram(ok + support::ExecutableSuffix(), {"user=a b", "", "x?y/z", "*"});
  EXPECT_TRUE(s.ok()) << s.text();
  // Brackets enclose each argument, so the empty one shows as "[]"; the "*" arrives unexpanded
  // because no shell is involved.
  EXPECT_EQ(FakeProgramCalls(ok), std::vector<std::string>{"[user=a b][][x?y/z][*]"});

  s = RunProgram(failing + support::ExecutableSuffix(), {});
  EXPECT_FALSE(s.ok());
  EXPECT_EQ(s.text(), "exit status 1");
}

TEST(RunProgramTest, MissingProgramCannotStart) {
  TempDir dir;
  base::Status s = RunProgram(dir.File("missing"), {});
  // The reason comes from FileProblemText, as its wording depends on the platform.
  EXPECT_EQ(s.text(), "cannot start " + dir.File("missing") + ": " + FileProblemText(FileProblem::kMissingFile));
}

TEST(StatPathTest, TellsMissingFromPresentAndUnreadable) {
  TempDir dir;
  std::ofstream(dir.File("file")) << "x";
  EXPECT_EQ(StatPath(dir.File("file")), PathState::kExists);
  EXPECT_EQ(StatPath(dir.Path()), PathState::kExists);
  EXPECT_EQ(StatPath(dir.File("missing")), PathState::kMissing);
  // A path below a regular file counts as missing, not as unreadable.
  EXPECT_EQ(StatPath(dir.File("file/below")), PathState::kMissing);
  // Common file systems limit a name to 255 bytes or characters.
  EXPECT_EQ(StatPath(dir.File(std::string(300, 'x'))), PathState::kUnreadable);  // name too long
}

}  // namespace
}  // namespace halvane::platform
