#include "support/loopback_listener.h"

namespace halvane::support {

namespace asio = boost::asio;
using asio::ip::tcp;

int BindLoopback(tcp::acceptor& acceptor) {
  boost::system::error_code ignored;
  acceptor.open(tcp::v4(), ignored);
  acceptor.bind(tcp::endpoint(asio::ip::address_v4::loopback(), 0), ignored);
  return acceptor.local_endpoint(ignored).port();
}

LoopbackListener::LoopbackListener() {
  port_ = BindLoopback(listener_);
  boost::system::error_code ignored;
  listener_.listen(64, ignored);
  // AcceptPending takes what is queued and must not wait for more.
  listener_.non_blocking(true, ignored);
}

LoopbackListener::~LoopbackListener() = default;

size_t LoopbackListener::AcceptPending() {
  size_t count = 0;
  for (;;) {
    tcp::socket connection(io_);
    boost::system::error_code ec;
    listener_.accept(connection, ec);
    if (ec) return count;
    accepted_.push_back(std::move(connection));
    ++count;
  }
}

int LoopbackListener::ClosedPort() {
  // Nothing listens on a port that was just bound and released.
  asio::io_context io;
  tcp::acceptor released(io);
  return BindLoopback(released);
}

}  // namespace halvane::support
