/*
 * Hands out growing waits: Next returns the stored wait and doubles it for the following call, cut
 * at the longest, and Reset puts the first wait back.
 */
#include "telephony/reconnect_backoff.h"

#include <algorithm>

namespace halvane::telephony {

// A `longest` below `first` is raised to `first`, so the cap can never shrink a wait.
ReconnectBackoff::ReconnectBackoff(std::chrono::milliseconds first, std::chrono::milliseconds longest)
    : first_(first), longest_(std::max(first, longest)), next_(first) {}

std::chrono::milliseconds ReconnectBackoff::Next() {
  std::chrono::milliseconds wait = next_;
  next_ = std::min(next_ * 2, longest_);
  return wait;
}

void ReconnectBackoff::Reset() { next_ = first_; }

}  // namespace halvane::telephony
