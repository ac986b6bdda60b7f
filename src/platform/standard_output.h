#pragma once

#include <string_view>

namespace halvane::platform {

// Standard output as the log's copy sees it: a write never blocks the
// program. When the reader lags and its pipe or terminal is full, what does
// not fit at once is dropped; a regular file takes everything.
class StandardOutput {
 public:
  // `fd` is the descriptor to copy to; tests pass one end of their own pipe.
  explicit StandardOutput(int fd = 1);
  ~StandardOutput();
  StandardOutput(const StandardOutput&) = delete;
  StandardOutput& operator=(const StandardOutput&) = delete;

  void Write(std::string_view text);

 private:
  int fd_;
  bool owned_ = false;       // fd_ is our own non-blocking opening of the stream
  bool socket_ = false;      // written with a per-call non-blocking flag instead
  bool poll_first_ = false;  // no own opening: write only what is ready now
};

}  // namespace halvane::platform
