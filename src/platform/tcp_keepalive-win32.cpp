#include "platform/tcp_keepalive.h"

// winsock2.h first: the others build on it.
#include <winsock2.h>

#include <mstcpip.h>
#include <ws2tcpip.h>

#include "platform/win32_error.h"

// Windows 10 1703 has this option; older mingw-w64 headers lack it.
#ifndef TCP_KEEPCNT
#define TCP_KEEPCNT 16
#endif

namespace halvane::platform {

base::Status SetTcpKeepAlive(std::uintptr_t socket, const TcpKeepAlive& probes) {
  const SOCKET handle = static_cast<SOCKET>(socket);
  // One call switches the probes on and sets both times, in milliseconds.
  tcp_keepalive values{};
  values.onoff = 1;
  values.keepalivetime = static_cast<ULONG>(probes.idle.count() * 1000);
  values.keepaliveinterval = static_cast<ULONG>(probes.interval.count() * 1000);
  DWORD returned = 0;
  if (WSAIoctl(handle, SIO_KEEPALIVE_VALS, &values, sizeof values, nullptr, 0, &returned, nullptr, nullptr) != 0) {
    return Win32Error("tcp keep-alive", static_cast<DWORD>(WSAGetLastError()));
  }
  // The number of probes has no ioctl; a system without the option keeps its own (10).
  const DWORD count = static_cast<DWORD>(probes.count);
  if (setsockopt(handle, IPPROTO_TCP, TCP_KEEPCNT, reinterpret_cast<const char*>(&count), sizeof count) != 0) {
    int error = WSAGetLastError();
    if (error != WSAENOPROTOOPT && error != WSAEINVAL)
      return Win32Error("tcp keep-alive", static_cast<DWORD>(error));
  }
  return base::Status::Ok();
}

}  // namespace halvane::platform
