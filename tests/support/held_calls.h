#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "base/mutex.h"

namespace halvane::support {

// Calls that hold until the test opens them: how many run at once, the most
// that ever did, and the names of those that have ended, in the order they
// ended. Waits give up after 10 s, which only ends a failing test.
class HeldCalls {
 public:
  // Holds the caller until Open(); then records `name` as ended.
  void Run(const std::string& name) {
    base::MutexLock lock(&mutex_);
    most_running_ = std::max(most_running_, ++running_);
    changed_.SignalAll();
    while (!open_) changed_.Wait(&mutex_);
    --running_;
    ended_.push_back(name);
    changed_.SignalAll();
  }

  // A task that runs as `name`; a handler whose argument is the name.
  std::function<void()> Task(std::string name) {
    return [this, name = std::move(name)] { Run(name); };
  }
  std::function<void(const std::string&)> Handler() {
    return [this](const std::string& name) { Run(name); };
  }

  void Open() {
    base::MutexLock lock(&mutex_);
    open_ = true;
    changed_.SignalAll();
  }

  // Whether at least `count` calls are held at once.
  bool WaitRunning(size_t count) {
    base::MutexLock lock(&mutex_);
    const auto deadline = Deadline();
    while (running_ < count) {
      if (!changed_.WaitUntil(&mutex_, deadline)) return running_ >= count;
    }
    return true;
  }

  // The names of the ended calls once `count` have ended, in their order.
  std::vector<std::string> WaitEnded(size_t count) {
    base::MutexLock lock(&mutex_);
    const auto deadline = Deadline();
    while (ended_.size() < count) {
      if (!changed_.WaitUntil(&mutex_, deadline)) break;
    }
    return ended_;
  }

  // The same, sorted, for calls that may end in any order.
  std::vector<std::string> WaitEndedSorted(size_t count) {
    std::vector<std::string> ended = WaitEnded(count);
    std::sort(ended.begin(), ended.end());
    return ended;
  }

  size_t MostRunning() {
    base::MutexLock lock(&mutex_);
    return most_running_;
  }

 private:
  static std::chrono::steady_clock::time_point Deadline() {
    return std::chrono::steady_clock::now() + std::chrono::seconds(10);
  }

  base::Mutex mutex_;
  base::CondVar changed_;
  bool open_ GUARDED_BY(mutex_) = false;
  size_t running_ GUARDED_BY(mutex_) = 0;
  size_t most_running_ GUARDED_BY(mutex_) = 0;
  std::vector<std::string> ended_ GUARDED_BY(mutex_);
};

}  // namespace halvane::support
