#pragma once

#include <cstdint>
#include <string>

namespace halvane::websocket {

// The text of a close as the log shows it: "close 1000 (normal closure)",
// followed by ": " and the reason when there is one. A close frame without a
// status is reported as 1005.
//
// Kept for callers: after "error: " in the log, operators and their log
// searches have always matched these words. See README "Kept for callers".
std::string CloseDescription(uint16_t code, const std::string& reason);

}  // namespace halvane::websocket
