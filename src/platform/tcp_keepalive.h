#pragma once

#include <chrono>
#include <cstdint>
#include <optional>

#include "base/status.h"

namespace halvane::platform {

// When the peer of an idle connection is probed and when it counts as gone:
// after `idle` without traffic, `count` probes `interval` apart go unanswered.
struct TcpKeepAlive {
  std::chrono::seconds idle{60};
  std::chrono::seconds interval{10};
  int count = 6;
};

// Switches keep-alive probes on for a connected TCP socket (its native
// handle), so a peer that vanished without closing ends the connection with
// an error. Fails with "tcp keep-alive: <reason>".
base::Status SetTcpKeepAlive(std::uintptr_t socket, const TcpKeepAlive& probes);

// Reads back from the system whether keep-alive probes are on for `socket`
// and their times, to check what SetTcpKeepAlive left. `probes` stays empty
// where the system does not tell the times (Wine refuses the options).
// Fails with "tcp keep-alive: <reason>".
base::Status ReadTcpKeepAlive(std::uintptr_t socket, bool* on, std::optional<TcpKeepAlive>* probes);

}  // namespace halvane::platform
