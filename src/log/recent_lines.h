#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "base/mutex.h"

namespace halvane::log {

// The last few lines of one kind, kept in memory: a new line pushes out the
// oldest once `capacity` are held. Safe from any thread.
class RecentLines {
 public:
  explicit RecentLines(size_t capacity) : capacity_(capacity) {}
  RecentLines(const RecentLines&) = delete;
  RecentLines& operator=(const RecentLines&) = delete;

  void Add(std::string line);
  // The lines held, oldest first.
  std::vector<std::string> Lines() const;

 private:
  const size_t capacity_;
  mutable base::Mutex mutex_;
  std::deque<std::string> lines_ GUARDED_BY(mutex_);
};

}  // namespace halvane::log
