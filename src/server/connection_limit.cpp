/*
 * Keeps count of held places and decides which idle one gives way when the limit is full. Idle
 * places form a doubly linked list through the Place objects themselves, oldest at the head, and
 * busy places are counted but not linked. Admit takes its victim from the head, and Idle puts a
 * place at the tail. Callbacks are picked under the mutex but run after it is released, so they
 * may call back into the limit.
 */
#include "server/connection_limit.h"

#include <algorithm>
#include <utility>

namespace halvane::server {

// A place that was never admitted has no limit and nothing to free.
ConnectionLimit::Place::~Place() {
  if (limit_ != nullptr) limit_->Release(*this);
}

// A capacity of 0 is raised to 1.
ConnectionLimit::ConnectionLimit(size_t capacity, size_t burst, std::function<void()> drained)
    : capacity_(std::max<size_t>(capacity, 1)), burst_(burst), drained_(std::move(drained)) {}

bool ConnectionLimit::Admit(Place& place, std::function<void()> evict) {
  std::function<void()> evicted;
  {
    base::MutexLock lock(&mutex_);
    // An eviction lowers the count before the newcomer raises it again, so a full limit of 3 stays
    // at 3. The victim keeps its limit_, but with held_ false its later calls have no effect.
    if (count_ >= capacity_) {
      if (oldest_ == nullptr) return false;
      Place& victim = *oldest_;
      AssertOwn(victim);
      Unlink(victim);
      victim.held_ = false;
      evicted = std::move(victim.evict_);
      --count_;
    }
    place.limit_ = this;
    AssertOwn(place);
    place.held_ = true;
    place.evict_ = std::move(evict);
    Link(place);
    ++count_;
    peak_ = std::max(peak_, count_);
    burst_peak_ = std::max(burst_peak_, count_);
  }
  // The victim closes on its own executor; it may even be ending already.
  if (evicted) evicted();
  return true;
}

bool ConnectionLimit::Rebind(Place& place, std::function<void()> evict) {
  base::MutexLock lock(&mutex_);
  AssertOwn(place);
  if (!place.held_) return false;
  place.evict_ = std::move(evict);
  return true;
}

void ConnectionLimit::Busy(Place& place) {
  base::MutexLock lock(&mutex_);
  AssertOwn(place);
  if (place.held_ && place.idle_) Unlink(place);
}

void ConnectionLimit::Idle(Place& place) {
  base::MutexLock lock(&mutex_);
  AssertOwn(place);
  if (!place.held_) return;
  // Moves an idle place to the tail: with 0, 1, 2 in the list, Idle on 0 gives 1, 2, 0.
  if (place.idle_) Unlink(place);
  Link(place);
}

size_t ConnectionLimit::Count() const {
  base::MutexLock lock(&mutex_);
  return count_;
}

size_t ConnectionLimit::TakePeak() {
  base::MutexLock lock(&mutex_);
  // With a peak of 5 and 2 places held now, this returns 5 and the next period starts at 2.
  return std::exchange(peak_, count_);
}

void ConnectionLimit::Release(Place& place) {
  bool drained = false;
  {
    base::MutexLock lock(&mutex_);
    AssertOwn(place);
    if (!place.held_) return;  // evicted before
    if (place.idle_) Unlink(place);
    place.held_ = false;
    --count_;
    // With a burst of 3, going from 3 held to none calls `drained_` and resets the peak; one place
    // held and freed afterwards reaches only 1 and does not. A burst of 0 is met each time the
    // count falls to zero.
    if (count_ == 0 && burst_peak_ >= burst_ && drained_) {
      drained = true;
      burst_peak_ = 0;
    }
  }
  if (drained) drained_();
}

void ConnectionLimit::Link(Place& place) {
  AssertOwn(place);
  place.prev_ = newest_;
  place.next_ = nullptr;
  if (newest_ != nullptr) {
    AssertOwn(*newest_);
    newest_->next_ = &place;
  } else {
    oldest_ = &place;
  }
  newest_ = &place;
  place.idle_ = true;
}

// A missing neighbour means the place is at that end of the list, so oldest_ or newest_ moves
// instead; for a sole entry both become null.
void ConnectionLimit::Unlink(Place& place) {
  AssertOwn(place);
  if (place.prev_ != nullptr) {
    AssertOwn(*place.prev_);
    place.prev_->next_ = place.next_;
  } else {
    oldest_ = place.next_;
  }
  if (place.next_ != nullptr) {
    AssertOwn(*place.next_);
    place.next_->prev_ = place.prev_;
  } else {
    newest_ = place.prev_;
  }
  place.prev_ = place.next_ = nullptr;
  place.idle_ = false;
}

}  // namespace halvane::server
