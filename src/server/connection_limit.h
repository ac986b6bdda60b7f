#pragma once

#include <cstddef>
#include <functional>

#include "base/mutex.h"

namespace halvane::server {

// Caps the number of connections held at once. When every place is taken, a
// new connection gets the place of the one that has been idle for longest;
// a connection whose handler runs is never evicted. Thread-safe; each call
// is O(1) under one mutex.
class ConnectionLimit {
 public:
  // One connection's place, held for the connection's whole life; destroying
  // it frees the place. Idle places form a list, longest idle first.
  class Place {
   public:
    Place() = default;
    ~Place();
    Place(const Place&) = delete;
    Place& operator=(const Place&) = delete;

   private:
    friend class ConnectionLimit;
    ConnectionLimit* limit_ = nullptr;  // set once by a successful Admit
    bool held_ GUARDED_BY(limit_->mutex_) = false;
    bool idle_ GUARDED_BY(limit_->mutex_) = false;
    Place* prev_ GUARDED_BY(limit_->mutex_) = nullptr;
    Place* next_ GUARDED_BY(limit_->mutex_) = nullptr;
    std::function<void()> evict_ GUARDED_BY(limit_->mutex_);
  };

  // `drained`, when set, is called outside the lock when the last place is
  // freed after at least `burst` were held at once since its last call.
  explicit ConnectionLimit(size_t capacity, size_t burst = 0, std::function<void()> drained = {});
  // Every place must be destroyed first.
  ~ConnectionLimit() = default;
  ConnectionLimit(const ConnectionLimit&) = delete;
  ConnectionLimit& operator=(const ConnectionLimit&) = delete;

  // Gives `place` to a new connection, idle and the most recently active.
  // When the limit is reached, the longest-idle place is taken away first
  // and its `evict` is called, outside the lock, to close its connection.
  // False when every place is busy: nothing is admitted.
  bool Admit(Place& place, std::function<void()> evict);

  // From now on `evict` closes the place's connection (it changed owners).
  // False when the place was taken away meanwhile: the new owner closes.
  bool Rebind(Place& place, std::function<void()> evict);

  // A handler runs: the place cannot be evicted until Idle.
  void Busy(Place& place);

  // The connection waits for a request: evictable again, as the most
  // recently active. Also marks activity of a place that is already idle.
  void Idle(Place& place);

  // Places held now.
  size_t Count() const;

  // The highest count since the last call (or the start); starts the next
  // period at the count held now.
  size_t TakePeak();

 private:
  void Release(Place& place);
  void Link(Place& place) REQUIRES(mutex_);    // place not linked
  void Unlink(Place& place) REQUIRES(mutex_);  // place linked
  // Tells the analysis that `place`, one of this limit's, is guarded by the
  // mutex_ the caller holds: it cannot follow `limit_` back to this limit.
  void AssertOwn([[maybe_unused]] const Place& place) const REQUIRES(mutex_)
      ASSERT_CAPABILITY(place.limit_->mutex_) {}

  const size_t capacity_;
  const size_t burst_;
  const std::function<void()> drained_;
  mutable base::Mutex mutex_;
  size_t count_ GUARDED_BY(mutex_) = 0;
  size_t peak_ GUARDED_BY(mutex_) = 0;
  size_t burst_peak_ GUARDED_BY(mutex_) = 0;    // since `drained_` last ran
  Place* oldest_ GUARDED_BY(mutex_) = nullptr;  // head of the idle list
  Place* newest_ GUARDED_BY(mutex_) = nullptr;  // its tail
};

}  // namespace halvane::server
