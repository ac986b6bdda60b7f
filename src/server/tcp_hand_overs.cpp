#include "server/tcp_hand_overs.h"

#include <algorithm>
#include <utility>

namespace halvane::server {

TcpHandOvers::TcpHandOvers(base::BlockingPool& pool, size_t max_running)
    : pool_(pool), max_running_(std::max<size_t>(max_running, 1)) {}

base::Status TcpHandOvers::Add(std::function<void()> hand_over) {
  // Posted under the lock, so nothing waits while fewer than max_running_
  // tasks run, even for a moment: a refused task leaves none behind.
  base::MutexLock lock(&mutex_);
  if (stopped_) return base::Status::Ok();
  if (running_ >= max_running_) {
    waiting_.push_back(std::move(hand_over));
    return base::Status::Ok();
  }
  base::Status posted = pool_.Post([this, first = std::move(hand_over)]() mutable {
    // Each one is destroyed before the next runs: it may hold its connection.
    for (std::function<void()> next = std::move(first); next; next = TakeNext()) next();
  });
  if (posted.ok()) ++running_;
  return posted;
}

void TcpHandOvers::Stop() {
  std::deque<std::function<void()>> dropped;
  {
    base::MutexLock lock(&mutex_);
    stopped_ = true;
    dropped.swap(waiting_);
  }
  // Destroyed outside the lock: a hand-over may hold the last reference to its connection.
}

std::function<void()> TcpHandOvers::TakeNext() {
  base::MutexLock lock(&mutex_);
  if (stopped_ || waiting_.empty()) {
    --running_;
    return nullptr;
  }
  std::function<void()> next = std::move(waiting_.front());
  waiting_.pop_front();
  return next;
}

}  // namespace halvane::server
