#include "support/stalling_peer.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

#include "support/loopback_listener.h"

namespace halvane::support {

namespace {

// Reads up to the end of the request head; false when the peer went away.
bool ReadHead(int fd) {
  std::string data;
  char buffer[4096];
  while (data.find("\r\n\r\n") == std::string::npos) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n <= 0) return false;
    data.append(buffer, static_cast<size_t>(n));
  }
  return true;
}

void Send(int fd, const std::string& text) { (void)!::write(fd, text.data(), text.size()); }

}  // namespace

StallingPeer::StallingPeer(Step step) : step_(step) {
  listener_ = BindLoopback(&port_);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(static_cast<uint16_t>(port_));
  if (step_ == Step::kConnect) {
    // With a backlog of 0 one unaccepted connection fills the queue; the
    // kernel then drops every further SYN and the client keeps waiting.
    ::listen(listener_, 0);
    for (int i = 0; i < 2; ++i) {
      int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
      (void)::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
      fillers_.push_back(fd);
    }
    return;
  }
  ::listen(listener_, 16);
  thread_ = std::thread([this] { Serve(); });
}

StallingPeer::~StallingPeer() {
  stopping_ = true;
  if (thread_.joinable()) thread_.join();
  for (int fd : held_) ::close(fd);
  for (int fd : fillers_) ::close(fd);
  ::close(listener_);
}

std::string StallingPeer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void StallingPeer::Serve() {
  while (!stopping_) {
    pollfd p{listener_, POLLIN, 0};
    if (::poll(&p, 1, 50) <= 0) continue;
    int fd = ::accept(listener_, nullptr, nullptr);
    if (fd < 0) continue;
    held_.push_back(fd);
    if (ReadHead(fd)) Answer(fd);
  }
}

void StallingPeer::Answer(int fd) {
  switch (step_) {
    case Step::kBody:
      Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n");
      break;
    case Step::kTrickle:
      Send(fd, "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n");
      for (int i = 0; i < 10 && !stopping_; ++i) {
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
        Send(fd, "x");
      }
      break;
    default:
      break;
  }
}

}  // namespace halvane::support
