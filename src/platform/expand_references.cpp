/*
 * Replaces variable references in one pass from left to right, appending plain characters or
 * looked-up values to the result. Values are not scanned again, so a "$" inside a value stays as
 * text. A branch that consumes a reference leaves the index on its last character, and the loop's
 * increment then steps past it.
 */
#include "platform/expand_references.h"

#include <cctype>

namespace halvane::platform {

namespace {
// The cast is needed because isalnum is undefined for negative values, which a char of UTF-8 text
// can have.
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
}  // namespace

std::string ExpandReferences(const std::string& text, bool percent_names, const LookUpVariable& look_up) {
  auto value = [&look_up](const std::string& name) { return look_up(name).value_or(""); };
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (c == '%' && percent_names) {
      size_t close = text.find('%', i + 1);
      if (close == std::string::npos) {
        out += text.substr(i);
        break;
      }
      if (close == i + 1) {
        out += "%%";
      } else {
        out += value(text.substr(i + 1, close - i - 1));
      }
      i = close;
      continue;
    }
    if (c != '$' || i + 1 >= text.size()) {
      out += c;
      continue;
    }
    if (text[i + 1] == '{') {
      size_t close = text.find('}', i + 2);
      if (close == std::string::npos) {
        out += text.substr(i);
        break;
      }
      out += value(text.substr(i + 2, close - i - 2));
      i = close;
      continue;
    }
    size_t end = i + 1;
    while (end < text.size() && IsNameChar(text[end])) ++end;
    if (end == i + 1) {
      out += '$';
      continue;
    }
    out += value(text.substr(i + 1, end - i - 1));
    // For "$A/b", end is 2 and i becomes 1, so the slash is read next.
    i = end - 1;
  }
  return out;
}

}  // namespace halvane::platform
