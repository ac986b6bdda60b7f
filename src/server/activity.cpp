#include "server/activity.h"

#include <utility>
#include <vector>

namespace halvane::server {

void Activity::Entry::Leave() {
  if (activity_ == nullptr) return;
  Activity* activity = std::exchange(activity_, nullptr);
  {
    base::MutexLock lock(&activity->mutex_);
    activity->closers_.erase(closer_);
  }
  activity->Release();
}

bool Activity::Join(Entry& entry, std::function<void()> close) {
  base::MutexLock lock(&mutex_);
  if (stopping_) return false;
  entry.activity_ = this;
  entry.closer_ = closers_.insert(closers_.end(), std::move(close));
  ++running_;
  return true;
}

std::shared_ptr<void> Activity::Hold() {
  {
    base::MutexLock lock(&mutex_);
    ++running_;
  }
  // The deleter runs for the null pointer too, when the last copy goes.
  return std::shared_ptr<void>(nullptr, [this](void*) { Release(); });
}

void Activity::Release() {
  base::MutexLock lock(&mutex_);
  if (--running_ == 0) ended_.SignalAll();
}

void Activity::Stop() {
  std::vector<std::function<void()>> closers;
  base::MutexLock lock(&mutex_);
  if (!stopping_) {
    stopping_ = true;
    // Called outside the lock: a member may leave from within its close.
    // The list's nodes stay, each entry erases its own.
    for (std::function<void()>& close : closers_) closers.push_back(std::exchange(close, nullptr));
  }
  lock.Unlock();
  for (std::function<void()>& close : closers) close();
  lock.Lock();
  while (running_ != 0) ended_.Wait(&mutex_);
}

}  // namespace halvane::server
