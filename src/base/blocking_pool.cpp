#include "base/blocking_pool.h"

#include <algorithm>
#include <thread>

namespace halvane::base {

BlockingPool::BlockingPool(std::chrono::milliseconds idle_lifetime) : idle_lifetime_(idle_lifetime) {}

BlockingPool::~BlockingPool() {
  std::list<std::thread> ended;
  {
    std::unique_lock<std::mutex> lock(mutex_);
    stopping_ = true;
    wake_.notify_all();
    ended_.wait(lock, [this] { return threads_ == 0; });
    ended.swap(ended_threads_);
  }
  for (std::thread& thread : ended) thread.join();
}

Status BlockingPool::Post(std::function<void()> task) {
  std::list<std::thread> ended;
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ended.swap(ended_threads_);
    tasks_.push_back(std::move(task));
    // Each queued task needs an idle thread of its own; otherwise it would wait
    // behind a task that may block for minutes.
    if (idle_ >= tasks_.size()) {
      wake_.notify_one();
    } else {
      ++threads_;
      // The new thread looks itself up in `running_` under the lock held here.
      running_.emplace_back([this] { Work(); });
    }
  }
  for (std::thread& thread : ended) thread.join();
  return Status::Ok();
}

size_t BlockingPool::ThreadCount() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return threads_;
}

void BlockingPool::Work() {
  std::unique_lock<std::mutex> lock(mutex_);
  for (;;) {
    if (!tasks_.empty()) {
      std::function<void()> task = std::move(tasks_.front());
      tasks_.pop_front();
      lock.unlock();
      task();
      task = nullptr;
      lock.lock();
      continue;
    }
    if (stopping_) break;
    ++idle_;
    bool woken = wake_.wait_for(lock, idle_lifetime_, [this] { return stopping_ || !tasks_.empty(); });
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
  ended_.notify_all();
}

}  // namespace halvane::base
