#pragma once

#include <cstddef>
#include <vector>

namespace halvane::support {

// A new TCP socket bound to an ephemeral port of 127.0.0.1, not yet
// listening; sets *port.
int BindLoopback(int* port);

// A TCP listener on 127.0.0.1 that never accepts by itself: the kernel
// completes connections into its queue, so a connect succeeds and a reader
// waits until the listener is destroyed.
class LoopbackListener {
 public:
  LoopbackListener();
  ~LoopbackListener();
  LoopbackListener(const LoopbackListener&) = delete;
  LoopbackListener& operator=(const LoopbackListener&) = delete;

  int Port() const { return port_; }
  // Accepts every connection that has arrived so far and returns how many.
  // Accepted connections stay open until the listener is destroyed.
  size_t AcceptPending();

  // A port on 127.0.0.1 on which nothing listens: connecting is refused.
  static int ClosedPort();

 private:
  int listener_ = -1;
  int port_ = 0;
  std::vector<int> accepted_;
};

}  // namespace halvane::support
