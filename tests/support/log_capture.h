#pragma once

#include <string>
#include <vector>

#include "log/log.h"
#include "support/temp_dir.h"

namespace halvane::support {

// A log written to a fresh temporary file; Lines() gives the messages written
// since construction, without the date and time.
class LogCapture {
 public:
  LogCapture();
  LogCapture(const LogCapture&) = delete;
  LogCapture& operator=(const LogCapture&) = delete;

  log::Log& Log() { return log_; }
  const std::string& Path() const { return path_; }
  std::vector<std::string> Lines() const;
  // True when some line equals `line`.
  bool Has(const std::string& line) const;

 private:
  TempDir dir_;
  std::string path_;
  log::Log log_{nullptr};
};

}  // namespace halvane::support
