/*
 * Percent-encodes text for URLs and form bodies. The public functions share one byte-wise loop,
 * Escape, and differ in the set of characters they keep and in how they write a blank; FormEncode
 * builds its pairs from QueryEscape.
 */
#include <string>
#include <utility>
#include <vector>

#include "net/http_client.h"

namespace halvane::net {

namespace {

bool IsUnreserved(unsigned char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_' ||
         c == '.' || c == '~';
}

// Path segments may keep the sub-delimiters and ":" "@" (RFC 3986), but never "/" or "?".
bool IsPathSegmentChar(unsigned char c) {
  if (IsUnreserved(c)) return true;
  // The sub-delimiters left out here, such as "!" and "*", are escaped: "!" becomes "%21".
  switch (c) {
    case '$':
    case '&':
    case '+':
    case ',':
    case ':':
    case ';':
    case '=':
    case '@':
      return true;
    default:
      return false;
  }
}

std::string Escape(const std::string& text, bool (*keep)(unsigned char), bool blank_as_plus) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(text.size());
  // Unsigned, so that bytes from 0x80 up give a valid index into kHex; "/" is 0x2F and becomes
  // "%2F".
  for (unsigned char c : text) {
    if (keep(c)) {
      out += static_cast<char>(c);
    } else if (c == ' ' && blank_as_plus) {
      out += '+';
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

}  // namespace

std::string PathSegmentEscape(const std::string& text) {
  // A segment of dots alone would name the directory itself or its parent.
  if (text == ".") return "%2E";
  if (text == "..") return "%2E%2E";
  return Escape(text, IsPathSegmentChar, false);
}

// A literal "+" is escaped, which keeps it apart from a blank: "a b+c" becomes "a+b%2Bc".
std::string QueryEscape(const std::string& text) { return Escape(text, IsUnreserved, true); }

std::string FormEncode(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::string out;
  for (const auto& [name, value] : pairs) {
    // Even an empty pair adds "=", so out is empty only before the first pair.
    if (!out.empty()) out += '&';
    out += QueryEscape(name);
    out += '=';
    out += QueryEscape(value);
  }
  return out;
}

}  // namespace halvane::net
