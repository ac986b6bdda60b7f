/*
 * Holds the current set as a shared pointer behind a mutex; a reader keeps its old set alive after
 * a new one is published.
 */
#include "config/crs_transfer_set.h"

namespace halvane::config {

namespace {
std::mutex mutex_;
std::shared_ptr<const CrsTransferSet> current_;  // GUARDED_BY(mutex_)
}  // namespace

std::shared_ptr<const CrsTransferSet> CurrentCrsTransferSet() {
  std::lock_guard<std::mutex> lock(mutex_);
  return current_;
}

void PublishCrsTransferSet(std::shared_ptr<const CrsTransferSet> set) {
  std::lock_guard<std::mutex> lock(mutex_);
  current_ = std::move(set);
}

}  // namespace halvane::config
