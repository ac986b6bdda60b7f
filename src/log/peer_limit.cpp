#include "log/peer_limit.h"

#include <string>

#include "log/log.h"

namespace halvane::log {

std::vector<std::string> PeerLimit::EndMinutes(TimePoint now) {
  std::vector<std::string> summaries;
  for (auto it = minutes_.begin(); it != minutes_.end();) {
    const Minute& minute = it->second;
    if (now - minute.start < std::chrono::minutes(1)) {
      ++it;
      continue;
    }
    if (minute.left_out > 0) {
      summaries.push_back(FormatLine("[WARNING] ", {std::to_string(minute.left_out), "lines like",
                                                    "\"" + it->first + "\"", "left out in one minute"}));
    }
    it = minutes_.erase(it);
  }
  return summaries;
}

bool PeerLimit::Admit(std::string_view kind, TimePoint now) {
  auto it = minutes_.find(kind);
  if (it == minutes_.end()) {
    if (minutes_.size() >= kMaxKinds) kind = kOtherKinds;
    it = minutes_.try_emplace(std::string(kind), Minute{now}).first;
  }
  Minute& minute = it->second;
  if (minute.passed < kLinesPerMinute) {
    ++minute.passed;
    return true;
  }
  ++minute.left_out;
  return false;
}

}  // namespace halvane::log
