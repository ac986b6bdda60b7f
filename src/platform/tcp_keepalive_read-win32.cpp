/*
 * Reads the keep-alive switch first and then the three probe values, which a system may refuse to
 * tell. The outputs are filled step by step, so a late error can come after `on` is already set.
 */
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

base::Status ReadTcpKeepAlive(std::uintptr_t socket, bool* on, std::optional<TcpKeepAlive>* probes) {
  const SOCKET handle = static_cast<SOCKET>(socket);
  // Returns 0 or the Winsock error, fetched at once before another call can replace it.
  auto read = [handle](int level, int name, DWORD* value) {
    int size = sizeof *value;
    return ::getsockopt(handle, level, name, reinterpret_cast<char*>(value), &size) == 0 ? 0 : ::WSAGetLastError();
  };
  DWORD keepalive = 0;
  if (int error = read(SOL_SOCKET, SO_KEEPALIVE, &keepalive); error != 0) {
    return Win32Error("tcp keep-alive", static_cast<DWORD>(error));
  }
  *on = keepalive != 0;
  // Emptied before the times are read, so an early Ok leaves no old values from the caller.
  probes->reset();
  DWORD times[3] = {};
  const int kTimes[] = {TCP_KEEPIDLE, TCP_KEEPINTVL, TCP_KEEPCNT};
  // One refused option is enough to leave `probes` empty; a partly read set is not handed out.
  for (int i = 0; i < 3; ++i) {
    int error = read(IPPROTO_TCP, kTimes[i], &times[i]);
    // Wine (and Windows before 10 1709) cannot read the times back: they stay unknown.
    if (error == WSAENOPROTOOPT) return base::Status::Ok();
    if (error != 0) return Win32Error("tcp keep-alive", static_cast<DWORD>(error));
  }
  TcpKeepAlive values;
  values.idle = std::chrono::seconds(times[0]);
  values.interval = std::chrono::seconds(times[1]);
  values.count = static_cast<int>(times[2]);
  *probes = values;
  return base::Status::Ok();
}

}  // namespace halvane::platform
