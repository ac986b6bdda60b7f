/*
 * Reads and changes the variables of this process through the C library and joins paths with a
 * slash. ExpandReferences gets GetEnv as its lookup, so an expansion sees what SetEnv set last.
 */
#include "platform/environment.h"

#include <cstdlib>

#include "platform/expand_references.h"

namespace halvane::platform {

std::optional<std::string> GetEnv(const std::string& name) {
  const char* value = std::getenv(name.c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

std::string GetEnvOrEmpty(const std::string& name) { return GetEnv(name).value_or(""); }

void SetEnv(const std::string& name, const std::optional<std::string>& value) {
  if (value) {
    ::setenv(name.c_str(), value->c_str(), 1);
  } else {
    ::unsetenv(name.c_str());
  }
}

std::string ExpandEnv(const std::string& text) { return ExpandReferences(text, false, GetEnv); }

char PathSeparator() { return '/'; }

std::string JoinPath(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  // A separator that is already there is not doubled: "a/" and "b" give "a/b", just as "a" and "b"
  // do.
  if (a.back() == PathSeparator()) return a + b;
  return a + PathSeparator() + b;
}

}  // namespace halvane::platform
