#include "platform/directory_watcher.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <utility>

#include "platform/file_io.h"
#include "support/fake_program.h"
#include "support/wait_until.h"

namespace halvane::platform {
namespace {

using support::TempDir;

std::unique_ptr<DirectoryWatcher> Watching(const std::string& directory) {
  std::unique_ptr<DirectoryWatcher> watcher;
  base::Status s = MakeDirectoryWatcher(&watcher);
  EXPECT_TRUE(s.ok()) << s.text();
  s = watcher->Add(directory);
  EXPECT_TRUE(s.ok()) << s.text();
  return watcher;
}

// The path of the next event, which must be a creation.
std::string NextCreated(DirectoryWatcher& watcher) {
  DirectoryEvent event;
  if (!watcher.Next(&event)) return "<closed>";
  if (event.kind != DirectoryEventKind::kCreated) return "<overflow>";
  return event.path;
}

void WriteFile(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

// A file created and kept open, as a slow writer keeps it.
File OpenForWriting(const std::string& path) {
  File file;
  base::Status s = OpenFile(path, "wb", &file);
  EXPECT_TRUE(s.ok()) << s.text();
  return file;
}

TEST(DirectoryWatcherTest, AddFailsForWhatIsNoDirectory) {
  TempDir dir;
  WriteFile(dir.File("plain"), "x");
  std::unique_ptr<DirectoryWatcher> watcher;
  ASSERT_TRUE(MakeDirectoryWatcher(&watcher).ok());
  for (const std::string& path : {dir.File("missing"), dir.File("plain")}) {
    base::Status s = watcher->Add(path);
    EXPECT_FALSE(s.ok()) << path;
    EXPECT_EQ(0u, s.text().find("watch " + path + ": ")) << s.text();
  }
}

// Each step ends with a file written and closed at once ("mark"): the event
// that comes first shows what was, or was not, reported before it.
TEST(DirectoryWatcherTest, ReportsEachNewEntryOnceAndWhenComplete) {
  TempDir dir;
  auto watcher = Watching(dir.Path());

  // A file still open for writing is reported only after its close.
  File slow = OpenForWriting(dir.File("slow"));
  ASSERT_TRUE(slow);
  ASSERT_EQ(4u, std::fwrite("part", 1, 4, slow.get()));
  ASSERT_EQ(0, std::fflush(slow.get()));
  WriteFile(dir.File("mark1"), "");
  EXPECT_EQ(dir.File("mark1"), NextCreated(*watcher));
  slow.reset();
  EXPECT_EQ(dir.File("slow"), NextCreated(*watcher));

  // Writing to an existing file again, and a file in a subdirectory, report
  // nothing; the subdirectory itself is reported at once.
  std::filesystem::create_directory(dir.File("sub"));
  EXPECT_EQ(dir.File("sub"), NextCreated(*watcher));
  std::ofstream(dir.File("slow"), std::ios::app) << "more";
  WriteFile(dir.File("sub/inner"), "x");
  WriteFile(dir.File("mark2"), "");
  EXPECT_EQ(dir.File("mark2"), NextCreated(*watcher));

  // A rename in the directory, a move into it and a hard link are complete at once.
  std::filesystem::rename(dir.File("mark2"), dir.File("renamed"));
  EXPECT_EQ(dir.File("renamed"), NextCreated(*watcher));
  std::filesystem::rename(dir.File("sub/inner"), dir.File("moved-in"));
  EXPECT_EQ(dir.File("moved-in"), NextCreated(*watcher));
  std::filesystem::create_hard_link(dir.File("renamed"), dir.File("linked"));
  EXPECT_EQ(dir.File("linked"), NextCreated(*watcher));

  // A file renamed while its writer still holds it waits for that writer.
  File held = OpenForWriting(dir.File("draft"));
  ASSERT_TRUE(held);
  std::filesystem::rename(dir.File("draft"), dir.File("final"));
  WriteFile(dir.File("mark3"), "");
  EXPECT_EQ(dir.File("mark3"), NextCreated(*watcher));
  held.reset();
  EXPECT_EQ(dir.File("final"), NextCreated(*watcher));

  // A file created and removed before its writer closed it is never reported.
  File gone = OpenForWriting(dir.File("gone"));
  ASSERT_TRUE(gone);
  std::filesystem::remove(dir.File("gone"));
  gone.reset();
  WriteFile(dir.File("mark4"), "");
  EXPECT_EQ(dir.File("mark4"), NextCreated(*watcher));
}

TEST(DirectoryWatcherTest, CloseWakesAWaitingTaskAndEndsTheQueue) {
  TempDir dir;
  auto watcher = Watching(dir.Path());
  bool result = true;
  std::thread waiter([&] {
    DirectoryEvent event;
    result = watcher->Next(&event);
  });
  watcher->Close();
  waiter.join();
  EXPECT_FALSE(result);
  WriteFile(dir.File("late"), "");
  DirectoryEvent event;
  EXPECT_FALSE(watcher->Next(&event));
}

TEST(DirectoryWatcherTest, ReportsLostEventsAsOverflow) {
  TempDir dir;
  auto watcher = Watching(dir.Path());
  long limit = 16384;
  if (std::FILE* f = std::fopen("/proc/sys/fs/inotify/max_queued_events", "r")) {
    if (std::fscanf(f, "%ld", &limit) != 1) limit = 16384;
    std::fclose(f);
  }
  // Every empty file written makes two system events: its creation and its close.
  for (long i = 0; i <= limit / 2 + 10; ++i) WriteFile(dir.File("f" + std::to_string(i)), "");
  DirectoryEvent event;
  bool overflow = false;
  while (!overflow && watcher->Next(&event)) overflow = event.kind == DirectoryEventKind::kOverflow;
  EXPECT_TRUE(overflow);
  EXPECT_TRUE(event.path.empty());
}

TEST(DirectoryWatcherTest, StampChangesWhenTheEntryIsRenamed) {
  TempDir dir;
  WriteFile(dir.File("a"), "x");
  auto first = StampOf(dir.File("a"));
  ASSERT_TRUE(first);
  EXPECT_EQ(first, StampOf(dir.File("a")));
  // The change time advances with the system's coarse clock tick: a file
  // written after the tick shows a later one.
  auto when = [](const std::optional<EntryStamp>& stamp) {
    return std::pair(stamp->change_seconds, stamp->change_nanoseconds);
  };
  ASSERT_TRUE(support::WaitUntil([&] {
    WriteFile(dir.File("tick"), "");
    std::optional<EntryStamp> tick = StampOf(dir.File("tick"));
    return tick && when(tick) > when(first);
  }));
  std::filesystem::rename(dir.File("a"), dir.File("b"));
  std::filesystem::rename(dir.File("b"), dir.File("a"));
  EXPECT_NE(first, StampOf(dir.File("a")));
  EXPECT_FALSE(StampOf(dir.File("missing")));
}

}  // namespace
}  // namespace halvane::platform
