#pragma once

#include <string>
#include <vector>

#include "log/log.h"
#include "support/temp_dir.h"

namespace halvane::support {

// A log written to a fresh temporary file; lines() gives the messages written
// since construction, without the date and time.
class LogCapture {
 public:
  LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  log::Log& log() { return log_; }
  const std::string& path() const { return path_; }
  std::vector<std::string> lines() const;
  // True when some line equals `line`.
  bool has(const std::string& line) const;

 private:
  TempDir dir_;
  std::string path_;
  log::Log log_{nullptr};
};

}  // namespace halvane::support
