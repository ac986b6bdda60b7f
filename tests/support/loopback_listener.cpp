#include "support/loopback_listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace halvane::support {

int BindLoopback(int* port) {
  int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t size = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  *port = ntohs(address.sin_port);
  return fd;
}

LoopbackListener::LoopbackListener() {
  listener_ = BindLoopback(&port_);
  ::listen(listener_, 64);
  ::fcntl(listener_, F_SETFL, O_NONBLOCK);
}

LoopbackListener::~LoopbackListener() {
  for (int fd : accepted_) ::close(fd);
  ::close(listener_);
}

size_t LoopbackListener::AcceptPending() {
  size_t count = 0;
  int fd;
  while ((fd = ::accept(listener_, nullptr, nullptr)) >= 0) {
    accepted_.push_back(fd);
    ++count;
  }
  return count;
}

int LoopbackListener::ClosedPort() {
  int port = 0;
  // Nothing listens on a port that was just bound and released.
  int fd = BindLoopback(&port);
  ::close(fd);
  return port;
}

}  // namespace halvane::support
