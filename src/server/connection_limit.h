#pragma once

#include <cstddef>
#include <functional>
#include <mutex>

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
    bool held_ = false;                 // GUARDED_BY(limit_->mutex_)
    bool idle_ = false;                 // GUARDED_BY(limit_->mutex_)
    Place* prev_ = nullptr;             // GUARDED_BY(limit_->mutex_)
    Place* next_ = nullptr;             // GUARDED_BY(limit_->mutex_)
    std::function<void()> evict_;       // GUARDED_BY(limit_->mutex_)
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
  void Link(Place& place);    // REQUIRES: mutex_ held, place not linked
  void Unlink(Place& place);  // REQUIRES: mutex_ held, place linked

  const size_t capacity_;
  const size_t burst_;
  const std::function<void()> drained_;
  mutable std::mutex mutex_;
  size_t count_ = 0;         // GUARDED_BY(mutex_)
  size_t peak_ = 0;          // GUARDED_BY(mutex_)
  size_t burst_peak_ = 0;    // GUARDED_BY(mutex_): since `drained_` last ran
  Place* oldest_ = nullptr;  // GUARDED_BY(mutex_): head of the idle list
  Place* newest_ = nullptr;  // GUARDED_BY(mutex_): its tail
};

}  // namespace halvane::server
