#include "support/tcp_sink.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "support/loopback_listener.h"

namespace halvane::support {

TcpSink::TcpSink() {
  listener_ = BindLoopback(&port_);
  ::listen(listener_, 256);
  thread_ = std::thread([this] { Serve(); });
}

TcpSink::~TcpSink() {
  stopping_ = true;
  thread_.join();
  ::close(listener_);
}

bool TcpSink::WaitForDeliveries(size_t count, double seconds) {
  std::unique_lock<std::mutex> lock(mutex_);
  return arrived_.wait_for(lock, std::chrono::duration<double>(seconds),
                           [&] { return deliveries_.size() >= count; });
}

std::vector<std::string> TcpSink::Deliveries() {
  std::lock_guard<std::mutex> lock(mutex_);
  return deliveries_;
}

void TcpSink::Serve() {
  while (!stopping_) {
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    int fd = ::accept(listener_, nullptr, nullptr);
    if (fd < 0) continue;
    std::string data;
    char buffer[8192];
    ssize_t n;
    while ((n = ::read(fd, buffer, sizeof buffer)) > 0) data.append(buffer, static_cast<size_t>(n));
    ::close(fd);
    std::lock_guard<std::mutex> lock(mutex_);
    deliveries_.push_back(std::move(data));
    arrived_.notify_all();
  }
}

RefusingPort::RefusingPort() { socket_ = BindLoopback(&port_); }

RefusingPort::~RefusingPort() { ::close(socket_); }

}  // namespace halvane::support
