/*
 * Exercises the file functions on real files: the texts of errors, the atomic replace, and the
 * making and listing of directories. Each test works in a TempDir of its own. Expected reasons
 * come from FileProblemText and the permission checks depend on HasPermissionBits, so the same
 * tests serve POSIX and Windows.
 */
#include "platform/file_io.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/file_problem.h"
#include "platform/file_replace.h"
#include "platform/file_status.h"
#include "support/temp_dir.h"

namespace halvane::platform {
namespace {

namespace fs = std::filesystem;

// The permission bits as a number, e.g. 0644.
unsigned ModeOf(const std::string& path) { return static_cast<unsigned>(fs::status(path).permissions()); }

// A failed read is recorded but does not end the test; the caller still gets a text to compare.
std::string Read(const std::string& path) {
  std::string content;
  EXPECT_TRUE(ReadFile(path, &content).ok()) << path;
  return content;
}

TEST(FileIoTest, ErrorsNameTheOperationThePathAndTheReason) {
  support::TempDir dir;
  // The folder "none" is not created, so the calls fail on the folder and not merely on the file.
  std::string missing = dir.File("none/x");
  std::string content;
  File file;
  const std::string kMissing = FileProblemText(FileProblem::kMissingFolder);
  // The calls run while the table is built, and the loop only compares their results. The atomic
  // write has to name the path it was given, not its temporary file.
  const struct {
    base::Status status;
    std::string want;
  } kCases[] = {
      {ReadFile(missing, &content), "open " + missing + ": " + kMissing},
      {OpenFile(missing, "rb", &file), "open " + missing + ": " + kMissing},
      {WriteFileAtomically(missing, "1"), "open " + missing + ": " + kMissing},
      {RenameFile(missing, dir.File("y")), "rename " + missing + " to " + dir.File("y") + ": " + kMissing},
  };
  for (const auto& c : kCases) {
    EXPECT_EQ(base::Code::kIo, c.status.code()) << c.want;
    EXPECT_EQ(c.want, c.status.text());
  }
  EXPECT_TRUE(RemoveFile(missing).ok()) << "a missing file is removed already";
}

TEST(FileIoTest, AtomicWriteCreatesReplacesAndRefusesReadOnlyFiles) {
  support::TempDir dir;
  std::string fresh = dir.File("fresh"), kept = dir.File("kept"), locked = dir.File("locked");

  // Windows has no permission bits to look at.
  const bool bits = HasPermissionBits();
  ASSERT_TRUE(WriteFileAtomically(fresh, "new").ok());
  EXPECT_EQ("new", Read(fresh));
  if (bits) {
    EXPECT_EQ(0644u, ModeOf(fresh));
  }

  // Longer than the text that replaces it, so a leftover tail would show in the comparison.
  std::ofstream(kept) << "old content that is longer";
  // 0600 differs from the 0644 of a new file, so the check can tell kept permissions from default
  // ones.
  fs::permissions(kept, fs::perms::owner_read | fs::perms::owner_write);
  ASSERT_TRUE(WriteFileAtomically(kept, "short").ok());
  EXPECT_EQ("short", Read(kept));
  if (bits) {
    EXPECT_EQ(0600u, ModeOf(kept)) << "an existing file keeps its permissions";
  }

  std::ofstream(locked) << "as it was";
  ASSERT_TRUE(MakeReadOnly(locked).ok());
  EXPECT_EQ("open " + locked + ": " + FileProblemText(FileProblem::kAccessDenied),
            WriteFileAtomically(locked, "x").text());
  EXPECT_EQ("as it was", Read(locked));

  // ListFiles returns sorted names, so the whole list can be compared; a temporary file left by
  // one of the writes, the refused one included, would be a fourth name.
  std::vector<std::string> names;
  ASSERT_TRUE(ListFiles(dir.Path(), &names).ok());
  EXPECT_EQ((std::vector<std::string>{"fresh", "kept", "locked"}), names) << "no temporary file is left";
}

TEST(FileIoTest, DirectoriesAreMadeAndLeftOutOfListings) {
  support::TempDir dir;
  ASSERT_TRUE(CreateDirectories(dir.File("a/b/c")).ok());
  ASSERT_TRUE(CreateDirectories(dir.File("a/b/c")).ok()) << "an existing directory is no error";
  // Starts as true, so the check proves that the call wrote false.
  bool created = true;
  ASSERT_TRUE(CreateDirectory(dir.File("a"), &created).ok());
  EXPECT_FALSE(created);
  // Written in reverse order, so the expected list checks the sorting too.
  std::ofstream(dir.File("a/z")) << "z";
  std::ofstream(dir.File("a/m")) << "m";
  // Windows may refuse the link to a process without the privilege for it.
  std::error_code no_link;
  // The error is not looked at, because the expected listing is the same either way: a link that
  // was made leads to a directory and must be left out.
  fs::create_directory_symlink(dir.File("a/b"), dir.File("a/link-to-b"), no_link);

  std::vector<std::string> names;
  ASSERT_TRUE(ListFiles(dir.File("a"), &names).ok());
  EXPECT_EQ((std::vector<std::string>{"m", "z"}), names);
  EXPECT_FALSE(CreateDirectory(dir.File("a/z")).ok()) << "a file in the way is an error";
}

}  // namespace
}  // namespace halvane::platform
