#include "platform/environment.h"

#include <windows.h>

#include <cstdlib>

#include "platform/expand_references.h"
#include "platform/win32_text.h"

namespace halvane::platform {

std::optional<std::string> GetEnv(const std::string& name) {
  std::wstring wide_name = Widen(name);
  std::wstring value(256, L'\0');
  for (;;) {
    SetLastError(ERROR_SUCCESS);
    DWORD n = GetEnvironmentVariableW(wide_name.c_str(), value.data(), static_cast<DWORD>(value.size()));
    // 0 is both "not set" and "set and empty"; only the error tells them apart.
    if (n == 0) {
      if (GetLastError() == ERROR_ENVVAR_NOT_FOUND) return std::nullopt;
      return std::string();
    }
    if (n < value.size()) {
      value.resize(n);
      return Narrow(value);
    }
    value.resize(n);  // n counts the terminating zero when the buffer was short
  }
}

std::string GetEnvOrEmpty(const std::string& name) { return GetEnv(name).value_or(""); }

void SetEnv(const std::string& name, const std::optional<std::string>& value) {
  std::wstring wide_name = Widen(name);
  std::wstring wide_value = value ? Widen(*value) : std::wstring();
  // The C runtime keeps its own copy, which getenv (and libraries that use
  // it) read; an empty value removes the name there, so the system's copy,
  // which started programs inherit, is set afterwards.
  _wputenv_s(wide_name.c_str(), wide_value.c_str());
  SetEnvironmentVariableW(wide_name.c_str(), value ? wide_value.c_str() : nullptr);
}

// By hand: ExpandEnvironmentStringsW keeps unknown names as they are and
// knows no $NAME, which settings written for every platform use.
std::string ExpandEnv(const std::string& text) { return ExpandReferences(text, true, GetEnv); }

char PathSeparator() { return '\\'; }

std::string JoinPath(const std::string& a, const std::string& b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  // Windows takes either separator; a piece that ends in one needs no other.
  if (a.back() == '\\' || a.back() == '/') return a + b;
  return a + PathSeparator() + b;
}

}  // namespace halvane::platform
