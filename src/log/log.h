#pragma once

#include <cstdio>
#include <initializer_list>
#include <memory>
#include <mutex>
#include <source_location>
#include <string>
#include <string_view>

#include "base/status.h"
#include "platform/standard_output.h"
#include "report/error_report.h"

namespace halvane::log {

// The program's log: every line goes to the log file and then to standard
// output. Until a file is open, or when it cannot be opened, lines go to
// standard error only. Safe from any thread: each line is written whole.
class Log {
 public:
  // `reporter` (may be null) receives the errors of Problem and of Open.
  explicit Log(report::Reporter* reporter);
  ~Log();
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  // Opens the file at `path`, emptying it, readable and writable by everyone.
  // A file that cannot be opened is reported; lines keep their old place.
  void Open(const std::string& path);

  // Writes "[INFO] " and then each part followed by one blank, as one line.
  void Info(std::initializer_list<std::string_view> parts);

  // Writes "[WARNING] " and then each part followed by one blank, as one line.
  void Warning(std::initializer_list<std::string_view> parts);

  // Reports `error` and writes the warning line of `parts`.
  void Problem(const base::Status& error, std::initializer_list<std::string_view> parts,
               std::source_location where = std::source_location::current());

  // Writes one message as one line with the date and time prefix. A failed
  // write loses the line silently.
  void Send(std::string_view message);

 private:
  report::Reporter* const reporter_;
  std::mutex mutex_;
  std::FILE* file_ = nullptr;  // GUARDED_BY(mutex_)
  // The copy must never hold a logging thread: a reader that stops reading loses lines instead.
  std::unique_ptr<platform::StandardOutput> stdout_;  // GUARDED_BY(mutex_); set with file_
};

// The message text of an info or warning line (without date and time).
std::string FormatLine(std::string_view level, std::initializer_list<std::string_view> parts);

}  // namespace halvane::log
