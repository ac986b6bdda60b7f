#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/mutex.h"

namespace halvane::crs_transfer {

// One watched CRS directory. Type and directory never change after the
// record is made; the state changes while others read it, so it has its own guard.
class CrsTransferDirectory {
 public:
  // A file of this directory handed to the archive.
  struct Upload {
    std::string file;
    std::chrono::system_clock::time_point at;
    bool ok = false;  // the archive accepted it
  };

  CrsTransferDirectory(std::string type, std::string directory, std::string state)
      : type(std::move(type)), directory(std::move(directory)), state_(std::move(state)) {}

  const std::string type;
  const std::string directory;

  std::string State() const {
    base::MutexLock lock(&mutex_);
    return state_;
  }
  void SetState(std::string state) {
    base::MutexLock lock(&mutex_);
    state_ = std::move(state);
  }

  // The last upload from this directory; none before the first.
  std::optional<Upload> LastUpload() const {
    base::MutexLock lock(&mutex_);
    return last_upload_;
  }
  void RecordUpload(Upload upload) {
    base::MutexLock lock(&mutex_);
    last_upload_ = std::move(upload);
  }

 private:
  mutable base::Mutex mutex_;
  std::string state_ GUARDED_BY(mutex_);
  std::optional<Upload> last_upload_ GUARDED_BY(mutex_);
};

// The agent id and directory list, published together as one value.
struct CrsTransferSet {
  int32_t agent_id = 0;
  std::vector<std::shared_ptr<CrsTransferDirectory>> directories;
};

// The set in force, replaced as a whole; readers keep the one they took.
class PublishedCrsTransferSet {
 public:
  // Null before the first set-up.
  std::shared_ptr<const CrsTransferSet> Current() const;
  void Publish(std::shared_ptr<const CrsTransferSet> set);

 private:
  mutable base::Mutex mutex_;
  std::shared_ptr<const CrsTransferSet> current_ GUARDED_BY(mutex_);
};

}  // namespace halvane::crs_transfer
