#include "server/activity.h"

#include <utility>
#include <vector>

namespace halvane::server {

void Activity::Entry::Leave() {
  if (activity_ == nullptr) return;
  Activity* activity = std::exchange(activity_, nullptr);
  {
    std::lock_guard<std::mutex> lock(activity->mutex_);
    activity->closers_.erase(closer_);
  }
  activity->Release();
}

bool Activity::Join(Entry& entry, std::function<void()> close) {
  std::lock_guard<std::mutex> lock(mutex_);
  if (stopping_) return false;
  entry.activity_ = this;
  entry.closer_ = closers_.insert(closers_.end(), std::move(close));
  ++running_;
  return true;
}

std::shared_ptr<void> Activity::Hold() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    ++running_;
  }
  // The deleter runs for the null pointer too, when the last copy goes.
  return std::shared_ptr<void>(nullptr, [this](void*) { Release(); });
}

void Activity::Release() {
  std::lock_guard<std::mutex> lock(mutex_);
  if (--running_ == 0) ended_.notify_all();
}

void Activity::Stop() {
  std::vector<std::function<void()>> closers;
  std::unique_lock<std::mutex> lock(mutex_);
  if (!stopping_) {
    stopping_ = true;
    // Called outside the lock: a member may leave from within its close.
    // The list's nodes stay, each entry erases its own.
    for (std::function<void()>& close : closers_) closers.push_back(std::exchange(close, nullptr));
  }
  lock.unlock();
  for (std::function<void()>& close : closers) close();
  lock.lock();
  ended_.wait(lock, [this] { return running_ == 0; });
}

}  // namespace halvane::server
