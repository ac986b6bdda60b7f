#pragma once

#include <string>

namespace halvane::base {

// Writes "<", ">" and "&" of a JSON text as \u003c, \u003e and \u0026.
// Outside strings these characters cannot occur.
//
// Kept for callers: the pages that read /config, readers of the status record
// and of the log's JSON lines have always had these escapes, and some compare
// the text as it is. See README "Kept for callers".
inline std::string EscapeHtmlCharacters(const std::string& json) {
  std::string out;
  out.reserve(json.size());
  for (char c : json) {
    switch (c) {
      case '<':
        out += "\\u003c";
        break;
      case '>':
        out += "\\u003e";
        break;
      case '&':
        out += "\\u0026";
        break;
      default:
        out += c;
    }
  }
  return out;
}

}  // namespace halvane::base
