#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <list>
#include <mutex>
#include <thread>

#include "base/status.h"

namespace halvane::base {

// Runs tasks that may block for long. A task never waits for another: when
// no thread is idle, a new one starts. Threads that stay idle for
// `idle_lifetime` end. The destructor waits for the running tasks.
class BlockingPool {
 public:
  explicit BlockingPool(std::chrono::milliseconds idle_lifetime = std::chrono::seconds(30));
  ~BlockingPool();
  BlockingPool(const BlockingPool&) = delete;
  BlockingPool& operator=(const BlockingPool&) = delete;

  Status Post(std::function<void()> task);

  // Threads alive at this moment.
  size_t ThreadCount() const;

 private:
  void Work();

  const std::chrono::milliseconds idle_lifetime_;
  mutable std::mutex mutex_;
  std::condition_variable wake_;
  std::condition_variable ended_;
  std::deque<std::function<void()>> tasks_;  // GUARDED_BY(mutex_)
  size_t threads_ = 0;                       // GUARDED_BY(mutex_)
  size_t idle_ = 0;                          // GUARDED_BY(mutex_)
  bool stopping_ = false;                    // GUARDED_BY(mutex_)
  std::list<std::thread> running_;           // GUARDED_BY(mutex_)
  std::list<std::thread> ended_threads_;     // GUARDED_BY(mutex_); left their loop, not yet joined
};

}  // namespace halvane::base
