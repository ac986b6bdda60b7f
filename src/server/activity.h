#pragma once

#include <cstddef>
#include <functional>
#include <list>
#include <memory>

#include "base/mutex.h"

namespace halvane::server {

// What of one server still runs on the shared executors: its connections,
// its listener and their pending operations. Stop closes them all and waits
// until the last has ended, so the server may go while the executors run on.
// Thread-safe.
class Activity {
 public:
  // One member's membership; it leaves when destroyed or by Leave.
  class Entry {
   public:
    Entry() = default;
    ~Entry() { Leave(); }
    Entry(const Entry&) = delete;
    Entry& operator=(const Entry&) = delete;

    void Leave();

   private:
    friend class Activity;
    Activity* activity_ = nullptr;
    std::list<std::function<void()>>::iterator closer_;
  };

  Activity() = default;
  // Every entry and hold must be gone first.
  ~Activity() = default;
  Activity(const Activity&) = delete;
  Activity& operator=(const Activity&) = delete;

  // Adds a member that Stop ends by calling `close`, once. False after Stop
  // began: nothing is added and the caller ends the member itself.
  bool Join(Entry& entry, std::function<void()> close);

  // Counts as running until the last copy is gone; for a pending operation.
  std::shared_ptr<void> Hold();

  // Calls every member's `close` and waits until every entry has left and
  // every hold is gone. Must not run on the executors it waits for.
  void Stop();

 private:
  void Release();

  base::Mutex mutex_;
  base::CondVar ended_;
  std::list<std::function<void()>> closers_ GUARDED_BY(mutex_);
  size_t running_ GUARDED_BY(mutex_) = 0;
  bool stopping_ GUARDED_BY(mutex_) = false;
};

}  // namespace halvane::server
