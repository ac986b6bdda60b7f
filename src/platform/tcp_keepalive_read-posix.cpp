/*
 * Reads the four keep-alive options into an array and converts them once all have been read. A
 * failure therefore leaves both outputs as the caller had them.
 */
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cerrno>

#include "platform/posix_error.h"
#include "platform/tcp_keepalive.h"

namespace halvane::platform {

base::Status ReadTcpKeepAlive(std::uintptr_t socket, bool* on, std::optional<TcpKeepAlive>* probes) {
  const int fd = static_cast<int>(socket);
  // Same order as kOptions: index 0 is the switch, 1 and 2 are times in seconds, 3 is the probe
  // count.
  int values[4] = {};
  const struct {
    int level;
    int name;
  } kOptions[] = {
      {SOL_SOCKET, SO_KEEPALIVE},
      {IPPROTO_TCP, TCP_KEEPIDLE},
      {IPPROTO_TCP, TCP_KEEPINTVL},
      {IPPROTO_TCP, TCP_KEEPCNT},
  };
  for (int i = 0; i < 4; ++i) {
    socklen_t size = sizeof values[i];
    if (::getsockopt(fd, kOptions[i].level, kOptions[i].name, &values[i], &size) != 0) {
      return PosixError("tcp keep-alive", errno);
    }
  }
  *on = values[0] != 0;
  TcpKeepAlive read;
  read.idle = std::chrono::seconds(values[1]);
  read.interval = std::chrono::seconds(values[2]);
  read.count = values[3];
  *probes = read;
  return base::Status::Ok();
}

}  // namespace halvane::platform
