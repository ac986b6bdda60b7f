#pragma once

#include <string>

namespace halvane::base {

// Writes "<", ">" and "&" of a JSON text as \u003c, \u003e and \u0026, as the
// configuration's JSON form does. Outside strings these characters cannot occur.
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
