#include "platform/user_dirs.h"

#include <windows.h>

// The known folders' ids are defined here, so no uuid library is needed.
#include <initguid.h>

#include <knownfolders.h>
#include <shlobj.h>

#include "platform/win32_error.h"
#include "platform/win32_text.h"

namespace halvane::platform {

base::Status UserHomeDir(std::string* dir) {
  wchar_t* profile = nullptr;
  HRESULT result = SHGetKnownFolderPath(FOLDERID_Profile, KF_FLAG_DEFAULT, nullptr, &profile);
  // The buffer is ours to free even when the call fails.
  std::wstring found = SUCCEEDED(result) && profile != nullptr ? profile : L"";
  CoTaskMemFree(profile);
  if (found.empty()) return Win32Error("the profile folder is not defined", static_cast<DWORD>(result));
  *dir = Narrow(found);
  return base::Status::Ok();
}

base::Status ExecutablePath(std::string* path) {
  std::wstring buffer(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetModuleFileNameW(nullptr, buffer.data(), static_cast<DWORD>(buffer.size()));
    if (n == 0) return Win32Error("GetModuleFileNameW", GetLastError());
    // A name that fills the buffer may be cut short: try a bigger one.
    if (n < buffer.size()) {
      buffer.resize(n);
      *path = Narrow(buffer);
      return base::Status::Ok();
    }
    if (buffer.size() >= 32768) return Win32Error("GetModuleFileNameW", ERROR_INSUFFICIENT_BUFFER);
    buffer.resize(buffer.size() * 2);
  }
}

}  // namespace halvane::platform
