/*
 * Forwards a page's start and activity to the shared limit, or does nothing when it holds no
 * limit.
 */
#include "server/page_place.h"

#include <utility>

namespace halvane::server {

// A non-null limit needs a non-null place: both methods dereference it.
PagePlace::PagePlace(std::shared_ptr<ConnectionLimit> limit, std::unique_ptr<ConnectionLimit::Place> place)
    : limit_(std::move(limit)), place_(std::move(place)) {}

bool PagePlace::Serve(std::function<void()> close) {
  if (!limit_) return true;
  if (!limit_->Rebind(*place_, std::move(close))) return false;
  limit_->Idle(*place_);
  return true;
}

void PagePlace::Active() {
  if (limit_) limit_->Idle(*place_);
}

}  // namespace halvane::server
