/*
 * Applies the keep-alive settings as four socket options, stopping at the first that fails. With
 * the default probes, a silent peer counts as gone after about 60 + 6 * 10 = 120 seconds.
 */
#include "platform/tcp_keepalive.h"

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <cerrno>

#include "platform/posix_error.h"

namespace halvane::platform {

base::Status SetTcpKeepAlive(std::uintptr_t socket, const TcpKeepAlive& probes) {
  const int fd = static_cast<int>(socket);
  const struct {
    int level;
    int name;
    int value;
  } kOptions[] = {
      {SOL_SOCKET, SO_KEEPALIVE, 1},
      {IPPROTO_TCP, TCP_KEEPIDLE, static_cast<int>(probes.idle.count())},
      {IPPROTO_TCP, TCP_KEEPINTVL, static_cast<int>(probes.interval.count())},
      {IPPROTO_TCP, TCP_KEEPCNT, probes.count},
  };
  // Options set before a failure stay set, so an error can leave the probes on.
  for (const auto& option : kOptions) {
    if (::setsockopt(fd, option.level, option.name, &option.value, sizeof option.value) != 0) {
      return PosixError("tcp keep-alive", errno);
    }
  }
  return base::Status::Ok();
}

}  // namespace halvane::platform
