#include "platform/standard_output.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace halvane::platform {

StandardOutput::StandardOutput(int fd) : fd_(fd) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return;
  if (S_ISSOCK(st.st_mode)) {
    socket_ = true;
  } else if (S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)) {
    // A fresh opening of the same pipe or terminal carries its own
    // non-blocking flag; setting it on the inherited one would change the
    // stream for every other process that shares it.
    std::string path = "/proc/self/fd/" + std::to_string(fd);
    int own = ::open(path.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (own >= 0) {
      fd_ = own;
      owned_ = true;
    } else {
      poll_first_ = true;
    }
  }
}

StandardOutput::~StandardOutput() {
  if (owned_) ::close(fd_);
}

void StandardOutput::Write(std::string_view text) {
  while (!text.empty()) {
    if (poll_first_) {
      pollfd ready{fd_, POLLOUT, 0};
      if (::poll(&ready, 1, 0) != 1 || !(ready.revents & POLLOUT)) return;
    }
    ssize_t n = socket_ ? ::send(fd_, text.data(), text.size(), MSG_DONTWAIT | MSG_NOSIGNAL)
                        : ::write(fd_, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.remove_prefix(static_cast<size_t>(n));
  }
}

}  // namespace halvane::platform
