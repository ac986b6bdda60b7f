#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <functional>
#include <initializer_list>
#include <memory>
#include <source_location>
#include <string>
#include <string_view>
#include <vector>

#include "base/mutex.h"
#include "base/status.h"
#include "log/peer_limit.h"
#include "log/recent_lines.h"
#include "platform/standard_output.h"
#include "report/error_report.h"

namespace halvane::log {

// The program's log: every line goes to the log file and then to standard
// output. Until a file is open, or when it cannot be opened, lines go to
// standard error only. Safe from any thread: each line is written whole.
// Lines that peers cause are limited per kind (see PeerLimit), and the file
// stops growing at a bound.
class Log {
 public:
  using Clock = std::function<std::chrono::steady_clock::time_point()>;

  static constexpr std::uint64_t kDefaultFileLimit = std::uint64_t{64} << 20;
  // Warning lines kept in memory for the status page.
  static constexpr size_t kRecentWarnings = 20;

  // `reporter` (may be null) receives the errors of Problem and of Open. The
  // file never grows past `file_limit` bytes: the line that would leave no
  // room for a last warning is replaced by that warning, and later lines are
  // left out until the next Open. `now` times the minutes of peer lines.
  explicit Log(
      report::Reporter* reporter, std::uint64_t file_limit = kDefaultFileLimit,
      Clock now = [] { return std::chrono::steady_clock::now(); });
  ~Log();
  Log(const Log&) = delete;
  Log& operator=(const Log&) = delete;

  // Opens the file at `path`, emptying it, readable and writable by everyone,
  // and starts counting its bytes afresh. A file that cannot be opened is
  // reported; lines keep their old place.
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

  // Like Send for a line that a peer caused; `kind` is a short constant text
  // naming the event. Of one kind, lines beyond PeerLimit::kLinesPerMinute in
  // a minute are left out; once the minute has passed, the next line of any
  // kind is preceded by a warning saying how many.
  void SendFromPeer(std::string_view kind, std::string_view message);

  // Like Problem, limited as SendFromPeer: a line left out sends no report.
  void ProblemFromPeer(std::string_view kind, const base::Status& error,
                       std::initializer_list<std::string_view> parts,
                       std::source_location where = std::source_location::current());

  // The last kRecentWarnings warning lines written, with their date and time,
  // oldest first; kept also once the file has reached its bound.
  std::vector<std::string> RecentWarnings() const { return recent_warnings_.Lines(); }

 private:
  // Writes the summaries of the peer minutes that have passed and returns the
  // time the clock gave.
  PeerLimit::TimePoint WriteEndedMinutes() REQUIRES(mutex_);
  void WriteLine(std::string_view message) REQUIRES(mutex_);

  report::Reporter* const reporter_;
  const std::uint64_t file_limit_;
  const Clock now_;
  const std::string full_message_;
  base::Mutex mutex_;
  std::FILE* file_ GUARDED_BY(mutex_) = nullptr;
  std::uint64_t written_ GUARDED_BY(mutex_) = 0;  // bytes in file_
  bool full_ GUARDED_BY(mutex_) = false;          // file_ took its last line
  PeerLimit peer_limit_ GUARDED_BY(mutex_);
  // The copy must never hold a logging thread: a reader that stops reading loses lines instead.
  std::unique_ptr<platform::StandardOutput> stdout_ GUARDED_BY(mutex_);  // set with file_
  RecentLines recent_warnings_{kRecentWarnings};
};

// The message text of an info or warning line (without date and time).
std::string FormatLine(std::string_view level, std::initializer_list<std::string_view> parts);

}  // namespace halvane::log
