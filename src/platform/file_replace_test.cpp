/*
 * Runs the write, check and remove calls against real files in a temporary folder and compares
 * both the resulting state and the exact error texts. Each test builds its own folder, so none
 * relies on files left by another. Expected reasons come from FileProblemText rather than from
 * literals, which lets the same cases hold on POSIX and on Windows, where the system words them
 * differently.
 */
#include "platform/file_replace.h"

#include <gtest/gtest.h>

#include "platform/environment.h"
#include "platform/file_io.h"
#include "platform/file_problem.h"
#include "platform/file_status.h"
#include "platform/hidden_file.h"
#include "support/temp_dir.h"

namespace halvane::platform {
namespace {

// A failed read is reported through EXPECT, so the test goes on and the caller compares whatever
// was read, at worst an empty string.
std::string Read(const std::string& path) {
  std::string content;
  base::Status read = ReadFile(path, &content);
  EXPECT_TRUE(read.ok()) << read.text();
  return content;
}

// Paths cross the layer as UTF-8; a call that took them as the system's
// narrow code page would lose the letters below.
TEST(FileReplaceTest, NamesWithLettersBeyondAsciiWorkThroughout) {
  support::TempDir dir;
  std::string folder = JoinPath(dir.Path(), "Grüße Ωmega");
  std::string file = JoinPath(folder, "Übersicht-東京.txt");
  std::string moved = JoinPath(folder, "ñame.txt");
  // Creating "sub" makes its parent folder on the way, and leaves a directory beside the file for
  // the listing below.
  ASSERT_TRUE(CreateDirectories(JoinPath(folder, "sub")).ok());
  ASSERT_TRUE(WriteFileAtomically(file, "ä").ok());
  EXPECT_EQ("ä", Read(file));
  EXPECT_EQ(PathState::kExists, StatPath(file));

  ASSERT_TRUE(RenameFile(file, moved).ok());
  std::vector<std::string> names;
  ASSERT_TRUE(ListFiles(folder, &names).ok());
  // The list holds the file alone: "sub" is left out, and the old name is gone after the rename.
  EXPECT_EQ(std::vector<std::string>{"ñame.txt"}, names);
  ASSERT_TRUE(RemoveFile(moved).ok());
  EXPECT_EQ(PathState::kMissing, StatPath(moved));
}

TEST(FileReplaceTest, ReplaceKeepsTheHiddenMarkAndRefusesReadOnlyFiles) {
  support::TempDir dir;
  std::string hidden = dir.File(".port");
  ASSERT_TRUE(WriteFileAtomically(hidden, "1").ok());
  ASSERT_TRUE(SetHidden(hidden).ok());
  ASSERT_TRUE(IsHidden(hidden));
  // The first write created the file, this one replaces it. On Windows the new content arrives in
  // a temporary file without the hidden attribute, so the mark survives only because ReplaceFileW
  // carries the old file's attributes over.
  ASSERT_TRUE(WriteFileAtomically(hidden, "2").ok());
  EXPECT_EQ("2", Read(hidden));
  EXPECT_TRUE(IsHidden(hidden)) << "the replaced file keeps its attributes";

  std::string locked = dir.File("locked");
  ASSERT_TRUE(WriteFileAtomically(locked, "as it was").ok());
  ASSERT_TRUE(MakeReadOnly(locked).ok());
  std::string refused = "open " + locked + ": " + FileProblemText(FileProblem::kAccessDenied);
  EXPECT_EQ(refused, CheckWritable(locked).text());
  // The text is the same as from CheckWritable, because the write asks it first and passes its
  // status on before any temporary file is made.
  EXPECT_EQ(refused, WriteFileAtomically(locked, "x").text());
  EXPECT_EQ("as it was", Read(locked));
  std::vector<std::string> names;
  ASSERT_TRUE(ListFiles(dir.Path(), &names).ok());
  EXPECT_EQ((std::vector<std::string>{".port", "locked"}), names) << "no temporary file is left";

  EXPECT_TRUE(RemoveFile(locked).ok()) << "a read-only file is removed as any other";
  EXPECT_EQ(PathState::kMissing, StatPath(locked));
}

TEST(FileReplaceTest, MissingPlacesAreNamedWithTheSystemsReason) {
  support::TempDir dir;
  std::string in_missing_folder = JoinPath(dir.File("none"), "x");
  std::string missing_file = dir.File("x");
  std::string content;
  // The calls run while the table is being filled, in the order written; the loop below only
  // compares their texts.
  const struct {
    base::Status status;
    std::string want;
  } kCases[] = {
      {WriteFileAtomically(in_missing_folder, "1"),
       "open " + in_missing_folder + ": " + FileProblemText(FileProblem::kMissingFolder)},
      {ReadFile(missing_file, &content),
       "open " + missing_file + ": " + FileProblemText(FileProblem::kMissingFile)},
      {WriteExecutableFile(dir.Path(), "1", missing_file),
       "stat " + missing_file + ": " + FileProblemText(FileProblem::kMissingFile)},
      {WriteExecutableFile(dir.Path(), "1", dir.Path()),
       "open " + dir.Path() + ": " + FileProblemText(FileProblem::kIsADirectory)},
  };
  for (const auto& c : kCases) EXPECT_EQ(c.want, c.status.text());
}

}  // namespace
}  // namespace halvane::platform
