#include <winsock2.h>
#include <ws2tcpip.h>

#include "platform/tcp_keepalive.h"
#include "platform/win32_error.h"

// Windows 10 1709 has these options; older mingw-w64 headers lack them.
#ifndef TCP_KEEPIDLE
#define TCP_KEEPIDLE 3
#endif
#ifndef TCP_KEEPCNT
#define TCP_KEEPCNT 16
#endif
#ifndef TCP_KEEPINTVL
#define TCP_KEEPINTVL 17
#endif

namespace halvane::platform {

base::Status ReadTcpKeepAlive(std::uintptr_t socket, bool* on, TcpKeepAlive* probes) {
  const SOCKET handle = static_cast<SOCKET>(socket);
  DWORD values[4] = {};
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
    int size = sizeof values[i];
    if (::getsockopt(handle, kOptions[i].level, kOptions[i].name, reinterpret_cast<char*>(&values[i]), &size) !=
        0) {
      return Win32Error("tcp keep-alive", static_cast<DWORD>(::WSAGetLastError()));
    }
  }
  *on = values[0] != 0;
  probes->idle = std::chrono::seconds(values[1]);
  probes->interval = std::chrono::seconds(values[2]);
  probes->count = static_cast<int>(values[3]);
  return base::Status::Ok();
}

}  // namespace halvane::platform
