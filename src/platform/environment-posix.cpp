#include "platform/environment.h"

#include <cctype>
#include <cstdlib>

namespace halvane::platform {

std::optional<std::string> GetEnv(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::string GetEnvOrEmpty(const std::string& name) { return GetEnv(name).value_or(""); }

namespace {
bool IsNameChar(char c) { return std::isalnum(static_cast<unsigned char>(c)) || c == '_'; }
}  // namespace

std::string ExpandEnv(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '$' || i + 1 >= text.size()) {
      out += text[i];
      continue;
    }
    if (text[i + 1] == '{') {
      size_t close = text.find('}', i + 2);
      if (close == std::string::npos) {
        out += text.substr(i);
        break;
      }
      out += GetEnvOrEmpty(text.substr(i + 2, close - i - 2));
      i = close;
      continue;
    }
    size_t end = i + 1;
    while (end < text.size() && IsNameChar(text[end])) ++end;
    if (end == i + 1) {
      out += '$';
      continue;
    }
    out += GetEnvOrEmpty(text.substr(i + 1, end - i - 1));
    i = end - 1;
  }
  return out;
}

char PathSeparator() { return '/'; }

std::string JoinPath(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  if (a.back() == PathSeparator()) return a + b;
  return a + PathSeparator() + b;
}

}  // namespace halvane::platform
