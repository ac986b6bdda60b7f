#pragma once

#include <cstddef>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

namespace halvane::support {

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
  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor listener_{io_};
  int port_ = 0;
  std::vector<boost::asio::ip::tcp::socket> accepted_;
};

// Opens `acceptor` and binds it to an ephemeral port of 127.0.0.1, not yet
// listening; returns the port.
int BindLoopback(boost::asio::ip::tcp::acceptor& acceptor);

}  // namespace halvane::support
