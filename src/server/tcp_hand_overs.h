#pragma once

#include <cstddef>
#include <deque>
#include <functional>

#include "base/blocking_pool.h"
#include "base/mutex.h"
#include "base/status.h"

namespace halvane::server {

// Runs the TCP intake's hand-overs on the blocking pool, at most
// `max_running` at once; the others wait in the order they came. A pool
// task that has run one goes on with those that wait, so a waiting
// hand-over needs no second turn at the pool and is never refused.
// Thread-safe.
class TcpHandOvers {
 public:
  TcpHandOvers(base::BlockingPool& pool, size_t max_running);
  TcpHandOvers(const TcpHandOvers&) = delete;
  TcpHandOvers& operator=(const TcpHandOvers&) = delete;

  // Runs `hand_over` once, on the pool, when its turn comes. The pool's
  // error, and `hand_over` is dropped, when the pool refuses a task for it.
  // After Stop it is dropped at once, like those that wait, and the result
  // is ok.
  base::Status Add(std::function<void()> hand_over);

  // Drops the hand-overs that wait; those that run end on their own.
  void Stop();

 private:
  // The next waiting hand-over for the task that calls; none ends that task.
  std::function<void()> TakeNext();

  base::BlockingPool& pool_;
  const size_t max_running_;
  base::Mutex mutex_;
  std::deque<std::function<void()>> waiting_ GUARDED_BY(mutex_);
  size_t running_ GUARDED_BY(mutex_) = 0;  // pool tasks posted and not yet ended
  bool stopped_ GUARDED_BY(mutex_) = false;
};

}  // namespace halvane::server
