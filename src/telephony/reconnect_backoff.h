#pragma once

#include <chrono>

namespace halvane::telephony {

// The waits between connection attempts: `first`, doubling on each attempt up
// to `longest`; Reset starts over once a connection stands again.
class ReconnectBackoff {
 public:
  ReconnectBackoff(std::chrono::milliseconds first, std::chrono::milliseconds longest);

  // The wait before the next attempt; the one after it is twice as long.
  std::chrono::milliseconds Next();
  void Reset();

 private:
  const std::chrono::milliseconds first_;
  const std::chrono::milliseconds longest_;
  std::chrono::milliseconds next_;
};

}  // namespace halvane::telephony
