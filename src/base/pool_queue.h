#pragma once

#include <cstddef>
#include <deque>
#include <functional>

#include "base/blocking_pool.h"
#include "base/mutex.h"
#include "base/status.h"

namespace halvane::base {

// Jobs of one kind that run on the blocking pool in the order they are
// posted, at most `max_tasks` at a time, with at most `max_queued` waiting
// for one of those: its own bounds in front of the pool, so that one kind of
// work neither takes every pool thread nor piles up. A task ends once no job
// waits, so an idle queue holds no thread, and after its job once the pool
// stops; a kept task (KeepTask) waits for jobs until the queue stops. Stop,
// or else the destructor, drops the jobs that wait and waits for the running
// ones to end; the pool outlives the queue.
class PoolQueue {
 public:
  PoolQueue(BlockingPool& pool, std::size_t max_tasks, std::size_t max_queued);
  ~PoolQueue();
  PoolQueue(const PoolQueue&) = delete;
  PoolQueue& operator=(const PoolQueue&) = delete;

  // Starts a task that stays, one of the `max_tasks`, so that later jobs
  // never need a thread to start: a report that no thread could start still
  // goes out. A queue with a kept task is stopped before its pool is. An
  // error, and no task stays, when the pool refuses it.
  [[nodiscard]] Status KeepTask();

  enum class Posted {
    kQueued,    // the job will run
    kFull,      // dropped: `max_queued` jobs wait already
    kStopping,  // dropped: the queue is stopping
    kRefused,   // dropped: the pool refused a task while none of this queue's ran
  };
  // Queues `job`. When the pool refuses a new task while one of this queue's
  // runs, the job waits for that one instead. On kRefused, `refusal` (when
  // given) gets the pool's error.
  Posted Post(std::function<void()> job, Status* refusal = nullptr);

  // Drops the jobs that wait and waits for the running ones and for the
  // tasks to end; later jobs are dropped. A second call does nothing.
  void Stop();

 private:
  // A task on the pool: runs the waiting jobs one after another until none
  // is left; a kept task then waits for more.
  void Drain(bool kept);

  BlockingPool& pool_;
  const std::size_t max_tasks_;
  const std::size_t max_queued_;
  Mutex mutex_;
  CondVar arrived_;  // a job for a kept task that waits
  CondVar ended_;
  std::deque<std::function<void()>> jobs_ GUARDED_BY(mutex_);
  std::size_t tasks_ GUARDED_BY(mutex_) = 0;          // posted to the pool, not yet ended
  std::size_t waiting_tasks_ GUARDED_BY(mutex_) = 0;  // kept tasks waiting for a job
  bool stopping_ GUARDED_BY(mutex_) = false;
};

}  // namespace halvane::base
