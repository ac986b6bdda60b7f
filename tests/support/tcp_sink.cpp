/*
 * Collects what clients send over loopback TCP, one string per connection. A single thread runs a
 * chain of asynchronous steps: accept, read until an error or the end of stream, record, accept
 * again. Test threads meet it at the mutex-guarded list of deliveries and its condition variable.
 */
#include "support/tcp_sink.h"

#include <chrono>

#include "support/loopback_listener.h"

namespace halvane::support {

namespace asio = boost::asio;

TcpSink::TcpSink() {
  port_ = BindLoopback(listener_);
  boost::system::error_code ignored;
  listener_.listen(256, ignored);
  // Queued before the thread starts, because run() returns at once when the context has no pending
  // work.
  DoAccept();
  thread_ = std::thread([this] { io_.run(); });
}

TcpSink::~TcpSink() {
  io_.stop();
  thread_.join();
}

bool TcpSink::WaitForDeliveries(size_t count, double seconds) {
  base::MutexLock lock(&mutex_);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (deliveries_.size() < count) {
    if (!arrived_.WaitUntil(&mutex_, deadline)) break;
  }
  return deliveries_.size() >= count;
}

std::vector<std::string> TcpSink::Deliveries() {
  base::MutexLock lock(&mutex_);
  return deliveries_;
}

void TcpSink::DoAccept() {
  listener_.async_accept(connection_, [this](const boost::system::error_code& ec) {
    if (ec) return;
    // The previous delivery was moved out of this string, which leaves its content unspecified
    // until it is cleared.
    data_.clear();
    DoRead();
  });
}

void TcpSink::DoRead() {
  connection_.async_read_some(asio::buffer(buffer_),
                              [this](const boost::system::error_code& ec, size_t size) { OnRead(ec, size); });
}

void TcpSink::OnRead(const boost::system::error_code& ec, size_t size) {
  if (!ec) {
    data_.append(buffer_.data(), size);
    DoRead();
    return;
  }
  // The end of stream, or a reset: either way the delivery is over.
  boost::system::error_code ignored;
  connection_.close(ignored);
  {
    base::MutexLock lock(&mutex_);
    deliveries_.push_back(std::move(data_));
    arrived_.SignalAll();
  }
  DoAccept();
}

RefusingPort::RefusingPort() { port_ = BindLoopback(socket_); }

}  // namespace halvane::support
