#pragma once

#include <string>
#include <vector>

namespace halvane::support {

// Sends the log to a fresh temporary file from construction on; lines()
// gives the messages written since, without the date and time.
class LogCapture {
 public:
  LogCapture();
  ~LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  std::vector<std::string> lines() const;
  // True when some line equals `line`.
  bool has(const std::string& line) const;

 private:
  std::string path_;
};

}  // namespace halvane::support
