#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <mutex>

#include "base/blocking_pool.h"
#include "base/status.h"

namespace halvane::base {

// Jobs of one kind that run on the blocking pool in the order they are
// posted, at most `max_tasks` at a time, with at most `max_queued` waiting
// for one of those: its own bounds in front of the pool, so that one kind of
// work neither takes every pool thread nor piles up. A task ends once no job
// waits, so an idle queue holds no thread, and after its job once the pool
// stops. The destructor drops the jobs that wait and waits for the running
// ones to end; the pool outlives the queue.
class PoolQueue {
 public:
  PoolQueue(BlockingPool& pool, std::size_t max_tasks, std::size_t max_queued);
  ~PoolQueue();
  PoolQueue(const PoolQueue&) = delete;
  PoolQueue& operator=(const PoolQueue&) = delete;

  enum class Posted {
    kQueued,    // the job will run
    kFull,      // dropped: `max_queued` jobs wait already
    kStopping,  // dropped: the queue is being destroyed
    kRefused,   // dropped: the pool refused a task while none of this queue's ran
  };
  // Queues `job`. When the pool refuses a new task while one of this queue's
  // runs, the job waits for that one instead. On kRefused, `refusal` (when
  // given) gets the pool's error.
  Posted Post(std::function<void()> job, Status* refusal = nullptr);

 private:
  // A task on the pool: runs the waiting jobs one after another until none is left.
  void Drain();

  BlockingPool& pool_;
  const std::size_t max_tasks_;
  const std::size_t max_queued_;
  std::mutex mutex_;
  std::condition_variable ended_;
  std::deque<std::function<void()>> jobs_;  // GUARDED_BY(mutex_)
  std::size_t tasks_ = 0;                   // GUARDED_BY(mutex_): posted to the pool, not yet ended
  bool stopping_ = false;                   // GUARDED_BY(mutex_)
};

}  // namespace halvane::base
