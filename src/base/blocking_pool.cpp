#include "base/blocking_pool.h"

#include <algorithm>
#include <chrono>
#include <exception>
#include <new>
#include <string>
#include <string_view>
#include <utility>

namespace halvane::base {

namespace {

constexpr std::string_view kPrefix = "blocking pool: ";
constexpr std::string_view kNoThread = "cannot start a thread: ";

Status PoolError(std::string_view text) { return Status::Error(Code::kBusy, std::string(kPrefix).append(text)); }

}  // namespace

BlockingPool::BlockingPool(BlockingPoolOptions options) : options_(std::move(options)) {}

BlockingPool::~BlockingPool() { Stop(); }

void BlockingPool::Stop() {
  std::list<std::thread> ended;
  {
    MutexLock lock(&mutex_);
    stopping_ = true;
    wake_.SignalAll();
    while (threads_ != 0) ended_.Wait(&mutex_);
    ended.swap(ended_threads_);
  }
  for (std::thread& thread : ended) thread.join();
}

Status BlockingPool::Post(std::function<void()> task) {
  std::list<std::thread> ended;
  // Destroyed outside the lock: what a refused task holds may post again as it goes.
  std::function<void()> refused;
  Status status;
  {
    MutexLock lock(&mutex_);
    ended.swap(ended_threads_);
    if (stopping_) {
      status = PoolError("stopping");
    } else {
      try {
        tasks_.push_back(std::move(task));
        status = Dispatch();
        if (!status.ok()) {
          refused = std::move(tasks_.back());
          tasks_.pop_back();
        }
      } catch (const std::bad_alloc&) {
        // push_back changes nothing when it fails.
        status = PoolError("out of memory");
      }
    }
  }
  for (std::thread& thread : ended) thread.join();
  return status;
}

Status BlockingPool::Dispatch() {
  // Each task needs a thread of its own, idle or starting; otherwise it would
  // wait behind a task that may block for minutes.
  size_t takers = idle_ + starting_;
  size_t uncovered = tasks_.size() > takers ? tasks_.size() - takers : 0;
  if (uncovered == 0) {
    wake_.Signal();
    return Status::Ok();
  }
  // Below the bound a task never waits: the running threads may be held for
  // good (a watcher's loop), so one that cannot start fails its task.
  if (threads_ < options_.max_threads) return StartThread();
  if (uncovered > options_.max_queued) {
    return PoolError("queue full (" + std::to_string(options_.max_queued) + " tasks waiting)");
  }
  return Status::Ok();
}

Status BlockingPool::StartThread() {
  try {
    // The list node comes first, so a started thread is never lost to a failed allocation.
    std::list<std::thread> thread(1);
    auto work = [this] { Work(); };
    thread.front() = options_.start_thread ? options_.start_thread(work) : std::thread(work);
    // The new thread looks itself up in `running_` under the lock held here.
    running_.splice(running_.end(), thread);
  } catch (const std::exception& e) {
    return PoolError(std::string(kNoThread) + e.what());
  }
  ++threads_;
  ++starting_;
  return Status::Ok();
}

std::string BlockingPool::RefusalCause(const Status& refusal) {
  std::string_view cause = refusal.text();
  if (cause.starts_with(kPrefix)) cause.remove_prefix(kPrefix.size());
  if (cause.starts_with(kNoThread)) cause.remove_prefix(kNoThread.size());
  return std::string(cause);
}

bool BlockingPool::Stopping() const {
  MutexLock lock(&mutex_);
  return stopping_;
}

size_t BlockingPool::ThreadCount() const {
  MutexLock lock(&mutex_);
  return threads_;
}

void BlockingPool::Work() {
  MutexLock lock(&mutex_);
  --starting_;
  for (;;) {
    if (!tasks_.empty()) {
      std::function<void()> task = std::move(tasks_.front());
      tasks_.pop_front();
      lock.Unlock();
      task();
      task = nullptr;
      lock.Lock();
      continue;
    }
    if (stopping_) break;
    ++idle_;
    const auto idle_until = std::chrono::steady_clock::now() + options_.idle_lifetime;
    while (!stopping_ && tasks_.empty()) {
      if (!wake_.WaitUntil(&mutex_, idle_until)) break;
    }
    bool woken = stopping_ || !tasks_.empty();
    --idle_;
    if (!woken) break;
  }
  --threads_;
  // An ended thread is joined by the next Post or by the destructor.
  auto self = std::find_if(running_.begin(), running_.end(),
                           [](const std::thread& t) { return t.get_id() == std::this_thread::get_id(); });
  ended_threads_.splice(ended_threads_.end(), running_, self);
  // Notified under the lock: the destructor may return and free the pool
  // as soon as it sees zero threads.
  ended_.SignalAll();
}

}  // namespace halvane::base
