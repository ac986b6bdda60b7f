#include "log/recent_lines.h"

#include <utility>

namespace halvane::log {

void RecentLines::Add(std::string line) {
  base::MutexLock lock(&mutex_);
  if (capacity_ == 0) return;
  if (lines_.size() == capacity_) lines_.pop_front();
  lines_.push_back(std::move(line));
}

std::vector<std::string> RecentLines::Lines() const {
  base::MutexLock lock(&mutex_);
  return {lines_.begin(), lines_.end()};
}

}  // namespace halvane::log
