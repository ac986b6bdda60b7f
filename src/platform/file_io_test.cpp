#include "platform/file_io.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "platform/file_replace.h"
#include "support/temp_dir.h"

namespace halvane::platform {
namespace {

mode_t ModeOf(const std::string& path) {
  struct stat info {};
  stat(path.c_str(), &info);
  return info.st_mode & 07777;
}

std::string Read(const std::string& path) {
  std::string content;
  EXPECT_TRUE(ReadFile(path, &content).ok()) << path;
  return content;
}

TEST(FileIoTest, ErrorsNameTheOperationThePathAndTheReason) {
  support::TempDir dir;
  std::string missing = dir.File("none/x");
  std::string content;
  File file;
  const struct {
    base::Status status;
    std::string want;
  } kCases[] = {
      {ReadFile(missing, &content), "open " + missing + ": No such file or directory"},
      {OpenFile(missing, "rb", &file), "open " + missing + ": No such file or directory"},
      {WriteFileAtomically(missing, "1"), "open " + missing + ": No such file or directory"},
      {RenameFile(missing, dir.File("y")),
       "rename " + missing + " to " + dir.File("y") + ": No such file or directory"},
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

  ASSERT_TRUE(WriteFileAtomically(fresh, "new").ok());
  EXPECT_EQ("new", Read(fresh));
  EXPECT_EQ(0644u, ModeOf(fresh));

  std::ofstream(kept) << "old content that is longer";
  chmod(kept.c_str(), 0600);
  ASSERT_TRUE(WriteFileAtomically(kept, "short").ok());
  EXPECT_EQ("short", Read(kept));
  EXPECT_EQ(0600u, ModeOf(kept)) << "an existing file keeps its permissions";

  std::ofstream(locked) << "as it was";
  chmod(locked.c_str(), 0444);
  EXPECT_EQ("open " + locked + ": Permission denied", WriteFileAtomically(locked, "x").text());
  EXPECT_EQ("as it was", Read(locked));

  std::vector<std::string> names;
  ASSERT_TRUE(ListFiles(dir.Path(), &names).ok());
  EXPECT_EQ((std::vector<std::string>{"fresh", "kept", "locked"}), names) << "no temporary file is left";
}

TEST(FileIoTest, DirectoriesAreMadeAndLeftOutOfListings) {
  support::TempDir dir;
  ASSERT_TRUE(CreateDirectories(dir.File("a/b/c")).ok());
  ASSERT_TRUE(CreateDirectories(dir.File("a/b/c")).ok()) << "an existing directory is no error";
  bool created = true;
  ASSERT_TRUE(CreateDirectory(dir.File("a"), &created).ok());
  EXPECT_FALSE(created);
  std::ofstream(dir.File("a/z")) << "z";
  std::ofstream(dir.File("a/m")) << "m";
  symlink(dir.File("a/b").c_str(), dir.File("a/link-to-b").c_str());

  std::vector<std::string> names;
  ASSERT_TRUE(ListFiles(dir.File("a"), &names).ok());
  EXPECT_EQ((std::vector<std::string>{"m", "z"}), names);
  EXPECT_FALSE(CreateDirectory(dir.File("a/z")).ok()) << "a file in the way is an error";
}

}  // namespace
}  // namespace halvane::platform
