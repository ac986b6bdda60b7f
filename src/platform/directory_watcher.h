#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "base/status.h"

namespace halvane::platform {

enum class DirectoryEventKind {
  // A new, complete entry directly inside a watched directory: a directory at
  // once, an entry moved or renamed into the directory at once, a file
  // created in place once its writer has closed it after writing. Each new
  // entry is reported once; writing to an existing file reports nothing.
  kCreated,
  // The system dropped events: entries may have appeared unreported, so the
  // caller has to look at its directories again.
  kOverflow,
};

struct DirectoryEvent {
  DirectoryEventKind kind = DirectoryEventKind::kCreated;
  std::string path;  // the watched directory joined with the entry's name; empty for kOverflow
};

// Watches directories (not their subdirectories) for new entries. Add may be
// called while another task waits in Next; Close may be called from any task.
// Destroy it only after the task in Next has returned.
class DirectoryWatcher {
 public:
  ~DirectoryWatcher();
  DirectoryWatcher(const DirectoryWatcher&) = delete;
  DirectoryWatcher& operator=(const DirectoryWatcher&) = delete;

  // Fails when the path is not a directory that can be watched (missing,
  // not a directory, no permission, no watches left).
  base::Status Add(const std::string& directory);

  // Waits for the next event. False once the watcher is closed: the queue has
  // ended and every later call returns false at once.
  bool Next(DirectoryEvent* event);

  // Ends the event queue and wakes a task waiting in Next.
  void Close();

  struct Impl;

 private:
  friend base::Status MakeDirectoryWatcher(std::unique_ptr<DirectoryWatcher>* watcher);
  explicit DirectoryWatcher(std::unique_ptr<Impl> impl);
  std::unique_ptr<Impl> impl_;
};

// Creates a watcher with no directories; fails when the system has no
// watcher left for the process.
base::Status MakeDirectoryWatcher(std::unique_ptr<DirectoryWatcher>* watcher);

// One state of a directory entry. Two stamps of one path are equal only when
// the entry is the same file and was neither written, renamed nor replaced in
// between.
struct EntryStamp {
  uint64_t device = 0;
  uint64_t inode = 0;
  int64_t change_seconds = 0;
  int64_t change_nanoseconds = 0;
  bool operator==(const EntryStamp&) const = default;
};

// The stamp of the entry at `path`, following links; nullopt when it cannot be
// read (for instance because the entry is gone).
std::optional<EntryStamp> StampOf(const std::string& path);

}  // namespace halvane::platform
