#pragma once

#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace halvane::log {

// Counts the log lines that peers cause, per kind, so that no peer can flood
// the log: of one kind at most kLinesPerMinute lines pass in the minute that
// starts with the kind's first line; the others are only counted. Not
// thread-safe: the log calls it under its own lock.
class PeerLimit {
 public:
  using TimePoint = std::chrono::steady_clock::time_point;

  static constexpr int kLinesPerMinute = 10;
  // Callers pass constant kinds; a caller that does not still cannot grow
  // the table: kinds beyond this many share the minute of kOtherKinds.
  static constexpr std::size_t kMaxKinds = 32;
  static constexpr std::string_view kOtherKinds = "other kinds";

  // Ends the minutes that have passed by `now` and returns, for each that
  // left lines out, a warning message saying how many. Call it before Admit.
  std::vector<std::string> EndMinutes(TimePoint now);

  // True when a line of `kind` may be written at `now`; otherwise the line
  // is counted as left out.
  bool Admit(std::string_view kind, TimePoint now);

 private:
  struct Minute {
    TimePoint start;
    int passed = 0;
    std::uint64_t left_out = 0;
  };

  std::map<std::string, Minute, std::less<>> minutes_;  // only kinds seen in their current minute
};

}  // namespace halvane::log
