#pragma once

#include <chrono>
#include <cstddef>

namespace halvane::websocket {

// The fixed values of the browser channel.
constexpr std::chrono::milliseconds kWriteWait{10'000};  // every frame write must finish within this
constexpr std::chrono::milliseconds kPongWait{60'000};   // a page without a pong for this long is dropped
constexpr std::chrono::milliseconds kPingPeriod{kPongWait * 9 / 10};
constexpr std::size_t kMaxMessageSize = 51200;  // largest incoming message, in bytes
constexpr std::size_t kSendQueueSize = 256;     // messages waiting for one page
constexpr std::size_t kMostHeldRelays = 64;     // relayed messages the hub holds back at most

// The three timers of the pages a hub serves: the constants above, shorter
// in tests that watch pings, pong waits and write waits.
struct Timing {
  std::chrono::milliseconds write_wait = kWriteWait;
  std::chrono::milliseconds pong_wait = kPongWait;
  std::chrono::milliseconds ping_period = kPingPeriod;
};

}  // namespace halvane::websocket
