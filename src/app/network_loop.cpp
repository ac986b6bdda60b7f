#include "app/network_loop.h"

namespace halvane::app {

void RunNetwork(boost::asio::io_context& io, std::chrono::microseconds spin) {
  using Clock = std::chrono::steady_clock;
  while (!io.stopped()) {
    if (io.poll() > 0) continue;
    bool found = false;
    for (const Clock::time_point until = Clock::now() + spin; !found && Clock::now() < until;)
      found = io.poll() > 0;
    // Sleeps until the next handler; returns at once when stopped or out of work.
    if (!found) io.run_one();
  }
}

}  // namespace halvane::app
