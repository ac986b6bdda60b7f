#include "platform/standard_output.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

namespace halvane::platform {

class StandardOutput::Stream {
 public:
  explicit Stream(int fd);
  ~Stream();
  void Write(std::string_view text);

 private:
  int fd_;
  bool owned_ = false;       // fd_ is our own non-blocking opening of the stream
  bool socket_ = false;      // written with a per-call non-blocking flag instead
  bool poll_first_ = false;  // no own opening: write only what is ready now
};

StandardOutput::StandardOutput(int fd) : stream_(std::make_unique<Stream>(fd)) {}

StandardOutput::~StandardOutput() = default;

void StandardOutput::Write(std::string_view text) { stream_->Write(text); }

StandardOutput::Stream::Stream(int fd) : fd_(fd) {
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

StandardOutput::Stream::~Stream() {
  if (owned_) ::close(fd_);
}

void StandardOutput::Stream::Write(std::string_view text) {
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
