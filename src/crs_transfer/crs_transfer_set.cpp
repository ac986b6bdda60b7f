#include "crs_transfer/crs_transfer_set.h"

namespace halvane::crs_transfer {

std::shared_ptr<const CrsTransferSet> PublishedCrsTransferSet::Current() const {
  base::MutexLock lock(&mutex_);
  return current_;
}

void PublishedCrsTransferSet::Publish(std::shared_ptr<const CrsTransferSet> set) {
  base::MutexLock lock(&mutex_);
  current_ = std::move(set);
}

}  // namespace halvane::crs_transfer
