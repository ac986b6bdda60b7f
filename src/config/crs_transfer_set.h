#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace halvane::config {

// One watched CRS directory. Type and Directory never change after the
// record is made; State changes while others read it, so it has its own guard.
class CrsTransferDirectory {
 public:
  CrsTransferDirectory(std::string type, std::string directory, std::string state)
      : Type(std::move(type)), Directory(std::move(directory)), state_(std::move(state)) {}

  const std::string Type;
  const std::string Directory;

  std::string State() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return state_;
  }
  void SetState(std::string state) {
    std::lock_guard<std::mutex> lock(mutex_);
    state_ = std::move(state);
  }

 private:
  mutable std::mutex mutex_;
  std::string state_;  // GUARDED_BY(mutex_)
};

// The agent id and directory list, published together as one value.
struct CrsTransferSet {
  int32_t agent_id = 0;
  std::vector<std::shared_ptr<CrsTransferDirectory>> directories;
};

// The set in force; null before the first set-up.
std::shared_ptr<const CrsTransferSet> CurrentCrsTransferSet();

// Replaces the set in force as a whole.
void PublishCrsTransferSet(std::shared_ptr<const CrsTransferSet> set);

}  // namespace halvane::config
