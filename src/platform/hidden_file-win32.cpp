#include "platform/hidden_file.h"

#include "platform/win32_error.h"
#include "platform/win32_text.h"

namespace halvane::platform {

base::Status SetHidden(const std::string& path) {
  std::wstring wide = Widen(path);
  DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Win32Error("stat " + path, GetLastError());
  // FILE_ATTRIBUTE_NORMAL is only valid alone; the other attributes stay.
  attributes = (attributes & ~FILE_ATTRIBUTE_NORMAL) | FILE_ATTRIBUTE_HIDDEN;
  if (!SetFileAttributesW(wide.c_str(), attributes)) return Win32Error("hide " + path, GetLastError());
  return base::Status::Ok();
}

bool IsHidden(const std::string& path) {
  DWORD attributes = GetFileAttributesW(Widen(path).c_str());
  // INVALID_FILE_ATTRIBUTES has all bits set, the hidden one included: without the first test a
  // missing file would count as hidden.
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_HIDDEN);
}

}  // namespace halvane::platform
