#include "update/replace_executable.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/file_problem.h"
#include "platform/file_status.h"
#include "support/temp_dir.h"

namespace halvane::update {
namespace {

namespace fs = std::filesystem;

class ReplaceExecutableTest : public testing::Test {
 protected:
  void SetUp() override {
    program_ = (dir_ / "halvane.exe").string();
    new_file_ = (dir_ / ".halvane.exe.new").string();
    old_file_ = (dir_ / ".halvane.exe.old").string();
    Write(program_, "old program");
    // The program starts without any execute permission (0640), so the owner's execute bit seen
    // after the update must have been added by it.
    fs::permissions(program_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  }

  static void Write(const std::string& path, const std::string& content) { std::ofstream(path) << content; }
  static std::string Read(const std::string& path) {
    std::ifstream in(path);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
  }
  // A rename that refuses to move the file at `refused` and does the others.
  static RenameFunction Refusing(std::string refused) {
    return [refused](const std::string& from, const std::string& to) {
      if (from == refused) return base::Status::Error(base::Code::kIo, "moving " + from + " refused");
      return platform::RenameFile(from, to);
    };
  }

  support::TempDir temp_;
  // Initialised from temp_, which therefore has to be declared before it.
  fs::path dir_{temp_.Path()};
  std::string program_;
  std::string new_file_;
  std::string old_file_;
};

TEST_F(ReplaceExecutableTest, PutsNewProgramInPlaceAndClearsCompanions) {
  // Left behind by an earlier update: the old file is removed first, a
  // longer new file is truncated.
  Write(old_file_, "older program");
  Write(new_file_, "a stale and much longer new file");

  ASSERT_TRUE(ReplaceExecutable(program_, "new program").ok());
  EXPECT_EQ("new program", Read(program_));
  if (platform::HasPermissionBits()) {
    // 0640 plus the owner's execute bit is 0740: the group's read permission is carried over and
    // the group gains no execute permission.
    EXPECT_EQ(fs::perms::owner_all | fs::perms::group_read, fs::status(program_).permissions());
  }
  EXPECT_FALSE(fs::exists(new_file_));
  EXPECT_FALSE(fs::exists(old_file_));
}

TEST_F(ReplaceExecutableTest, FailedMovesLeaveTheProgramUnderItsName) {
  // The first move, program to old name, is refused, so the program has never left its place.
  base::Status status = ReplaceExecutable(program_, "new program", Refusing(program_));
  EXPECT_EQ("moving " + program_ + " refused", status.text());
  EXPECT_EQ("old program", Read(program_));
  EXPECT_FALSE(fs::exists(new_file_));

  // Here the first move succeeds and the second is refused; the move back starts from the old
  // name, is let through, and leaves no old file.
  status = ReplaceExecutable(program_, "new program", Refusing(new_file_));
  EXPECT_EQ("moving " + new_file_ + " refused", status.text());
  EXPECT_EQ("old program", Read(program_));
  EXPECT_FALSE(fs::exists(new_file_));
  EXPECT_FALSE(fs::exists(old_file_));
}

TEST_F(ReplaceExecutableTest, FailedMoveBackKeepsOldFileAndNamesBothErrors) {
  int moves_to_program = 0;
  auto refuse_program = [&](const std::string& from, const std::string& to) {
    if (to == program_)
      return base::Status::Error(base::Code::kIo, "refused " + std::to_string(++moves_to_program));
    return platform::RenameFile(from, to);
  };
  base::Status status = ReplaceExecutable(program_, "new program", refuse_program);
  EXPECT_EQ("refused 1; moving it back failed: refused 2", status.text());
  EXPECT_EQ("old program", Read(old_file_));
  EXPECT_FALSE(fs::exists(program_));
  EXPECT_FALSE(fs::exists(new_file_));
}

TEST_F(ReplaceExecutableTest, UnwritableNewFileChangesNothing) {
  fs::create_directory(new_file_);
  // The entry inside keeps the directory from being removed as an empty one when the failed write
  // is cleaned up.
  fs::create_directory(dir_ / ".halvane.exe.new" / "inside");
  base::Status status = ReplaceExecutable(program_, "new program");
  EXPECT_EQ("open " + new_file_ + ": " + platform::FileProblemText(platform::FileProblem::kIsADirectory),
            status.text());
  EXPECT_EQ("old program", Read(program_));
  EXPECT_FALSE(fs::exists(old_file_));
}

}  // namespace
}  // namespace halvane::update
