#include "base/pool_queue.h"

#include <utility>

namespace halvane::base {

PoolQueue::PoolQueue(BlockingPool& pool, std::size_t max_tasks, std::size_t max_queued)
    : pool_(pool), max_tasks_(max_tasks), max_queued_(max_queued) {}

PoolQueue::~PoolQueue() { Stop(); }

void PoolQueue::Stop() {
  std::deque<std::function<void()>> dropped;
  {
    MutexLock lock(&mutex_);
    stopping_ = true;
    dropped.swap(jobs_);
  }
  arrived_.SignalAll();
  // Dropped outside the lock, and before the wait: what they hold goes now.
  dropped.clear();
  MutexLock lock(&mutex_);
  while (tasks_ != 0) ended_.Wait(&mutex_);
}

Status PoolQueue::KeepTask() {
  MutexLock lock(&mutex_);
  Status posted = pool_.Post([this] { Drain(true); });
  if (posted.ok()) ++tasks_;
  return posted;
}

PoolQueue::Posted PoolQueue::Post(std::function<void()> job, Status* refusal) {
  // Destroyed outside the lock: what a dropped job holds may post again as it goes.
  std::function<void()> dropped;
  MutexLock lock(&mutex_);
  if (stopping_) return Posted::kStopping;
  if (jobs_.size() >= max_queued_) return Posted::kFull;
  jobs_.push_back(std::move(job));
  if (waiting_tasks_ > 0) {
    arrived_.Signal();
    return Posted::kQueued;
  }
  if (tasks_ >= max_tasks_) return Posted::kQueued;
  // Posted under the lock, so that a task that has just found nothing to do
  // and one that is about to start are never both missing from tasks_.
  Status posted = pool_.Post([this] { Drain(false); });
  if (posted.ok()) {
    ++tasks_;
    return Posted::kQueued;
  }
  if (tasks_ > 0) return Posted::kQueued;
  dropped = std::move(jobs_.back());
  jobs_.pop_back();
  if (refusal != nullptr) *refusal = std::move(posted);
  return Posted::kRefused;
}

void PoolQueue::Drain(bool kept) {
  MutexLock lock(&mutex_);
  while (!stopping_) {
    // A stopping pool waits for its tasks: one that is not kept lets the
    // jobs that wait go with the queue, as Stop would.
    if (!kept && (jobs_.empty() || pool_.Stopping())) break;
    if (jobs_.empty()) {
      ++waiting_tasks_;
      while (!stopping_ && jobs_.empty()) arrived_.Wait(&mutex_);
      --waiting_tasks_;
      continue;
    }
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    lock.Unlock();
    job();
    job = nullptr;
    lock.Lock();
  }
  --tasks_;
  // Notified under the lock: Stop may return, and the queue go, as soon as
  // it sees no task.
  ended_.SignalAll();
}

}  // namespace halvane::base
