#pragma once

// Windows only: system error codes as our error values.

#include <windows.h>

#include <string>

#include "base/status.h"
#include "platform/win32_text.h"

namespace halvane::platform {

// The system's own text for an error code, without the trailing line break.
inline std::string Win32ErrorText(DWORD error) {
  wchar_t* buffer = nullptr;
  DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, error, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                     reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::wstring text = length ? std::wstring(buffer, length) : L"error " + std::to_wstring(error);
  if (buffer) LocalFree(buffer);
  while (!text.empty() &&
         (text.back() == L'\n' || text.back() == L'\r' || text.back() == L' ' || text.back() == L'.')) {
    text.pop_back();
  }
  return Narrow(text);
}

// "<context>: <system text>" with base::Code::kIo.
inline base::Status Win32Error(const std::string& context, DWORD error) {
  return base::Status::Error(base::Code::kIo, context + ": " + Win32ErrorText(error));
}

}  // namespace halvane::platform
