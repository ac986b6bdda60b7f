/*
 * Builds the log text for a WebSocket close from its status code and optional reason. A code
 * without a known meaning still appears as a bare number: 4000 with the reason "bye" gives "close
 * 4000: bye".
 */
#include "websocket/close_description.h"

namespace halvane::websocket {
namespace {

// Returns an empty string, never null, for a code not in the list; the caller builds a std::string
// from the result and leaves out the brackets when it is empty.
const char* Meaning(uint16_t code) {
  switch (code) {
    case 1000:
      return "normal closure";
    case 1001:
      return "going away";
    case 1002:
      return "protocol error";
    case 1003:
      return "unsupported data";
    case 1005:
      return "no status";
    case 1006:
      return "abnormal closure";
    case 1007:
      return "invalid payload data";
    case 1008:
      return "policy violation";
    case 1009:
      return "message too big";
    case 1010:
      return "mandatory extension missing";
    case 1011:
      return "internal server error";
    case 1012:
      return "service restart";
    case 1013:
      return "try again later";
    case 1015:
      return "TLS handshake";
    default:
      return "";
  }
}

}  // namespace

std::string CloseDescription(uint16_t code, const std::string& reason) {
  if (code == 0) code = 1005;
  std::string text = "close " + std::to_string(code);
  const std::string what = Meaning(code);
  if (!what.empty()) text += " (" + what + ")";
  if (!reason.empty()) text += ": " + reason;
  return text;
}

}  // namespace halvane::websocket
