#pragma once

#include <future>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "config/services.h"
#include "crs_transfer/crs_transfer_set.h"
#include "platform/directory_watcher.h"

namespace halvane::crs_transfer {

// The watching of one directory list: one watcher and its event task on the
// blocking pool, which hands every new file over, one at a time.
class Watch {
 public:
  Watch(const config::Services& services, const PublishedCrsTransferSet& published,
        std::vector<std::shared_ptr<CrsTransferDirectory>> directories);
  // Retires the watching: closes the watcher and waits until the event task
  // has finished the file in hand. No file is handed over afterwards.
  ~Watch();
  Watch(const Watch&) = delete;
  Watch& operator=(const Watch&) = delete;

  // Adds each directory to a new watcher, setting its state, creates its
  // "processed" subdirectory and hands over the files already in it, in this
  // task. Then the event task takes over, if any directory is watched.
  // Failures are logged and reported; they leave the other directories be.
  void Start();

 private:
  void EventTask();
  void OnCreated(const std::string& path);
  void HandOverListing(const std::string& directory);

  const config::Services& services_;
  const PublishedCrsTransferSet& published_;
  const std::vector<std::shared_ptr<CrsTransferDirectory>> directories_;
  std::unique_ptr<platform::DirectoryWatcher> watcher_;
  std::vector<std::string> observed_;  // the directories being watched
  // Files handed over from a listing, with their state then: a creation
  // event for one of them may have been queued before the listing saw it.
  // Used by one task at a time: Start(), then the event task.
  std::map<std::string, platform::EntryStamp> listed_;
  // Ready once the event task has ended; invalid while none was posted.
  std::future<void> events_ended_;
};

}  // namespace halvane::crs_transfer
