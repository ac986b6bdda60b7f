#pragma once

#include <memory>
#include <string_view>

namespace halvane::platform {

// Standard output as the log's copy sees it: a write never blocks the
// program. When the reader lags and its pipe or terminal is full, what does
// not fit at once is dropped; a regular file takes everything. On Windows a
// pipe or console is written by a thread the object owns, from a small queue
// that drops what overflows it.
class StandardOutput {
 public:
  // `fd` is the descriptor to copy to (on Windows a C runtime descriptor);
  // tests pass one end of their own pipe.
  explicit StandardOutput(int fd = 1);
  ~StandardOutput();
  StandardOutput(const StandardOutput&) = delete;
  StandardOutput& operator=(const StandardOutput&) = delete;

  void Write(std::string_view text);

 private:
  class Stream;  // the platform's way of writing without blocking
  std::unique_ptr<Stream> stream_;
};

}  // namespace halvane::platform
