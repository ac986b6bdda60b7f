#include "platform/file_status.h"

#include "platform/win32_error.h"
#include "platform/win32_owned_handle.h"
#include "platform/win32_text.h"

namespace halvane::platform {

namespace {

// The attributes of `path`, links followed: GetFileAttributesExW describes a
// link itself, so a link is opened and its target asked.
bool ReadAttributes(const std::string& path, DWORD* attributes, DWORD* error) {
  std::wstring wide = Widen(path);
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExW(wide.c_str(), GetFileExInfoStandard, &data)) {
    *error = GetLastError();
    return false;
  }
  *attributes = data.dwFileAttributes;
  if (!(data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) return true;
  OwnedHandle target(CreateFileW(wide.c_str(), 0, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  BY_HANDLE_FILE_INFORMATION info;
  if (!target.Valid() || !GetFileInformationByHandle(target.Get(), &info)) {
    *error = GetLastError();
    return false;
  }
  *attributes = info.dwFileAttributes;
  return true;
}

constexpr size_t kLongestName = 255;  // UTF-16 units

bool HasOverlongName(const std::string& path) {
  std::wstring wide = Widen(path);
  size_t start = 0;
  for (size_t i = 0; i <= wide.size(); ++i) {
    if (i < wide.size() && wide[i] != L'\\' && wide[i] != L'/') continue;
    if (i - start > kLongestName) return true;
    start = i + 1;
  }
  return false;
}

}  // namespace

PathState StatPath(const std::string& path) {
  DWORD attributes = 0, error = 0;
  if (ReadAttributes(path, &attributes, &error)) return PathState::kExists;
  // No Windows file system holds a name longer than this: such a path is
  // invalid rather than missing, whatever the layer below reports.
  if (HasOverlongName(path)) return PathState::kUnreadable;
  switch (error) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
      return PathState::kMissing;
    default:
      return PathState::kUnreadable;
  }
}

base::Status StatIsDirectory(const std::string& path, bool* is_directory) {
  DWORD attributes = 0, error = 0;
  if (!ReadAttributes(path, &attributes, &error)) return Win32Error("stat " + path, error);
  *is_directory = (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  return base::Status::Ok();
}

// Windows decides what may run by the file's name and ACL, not by a
// permission bit; a file we wrote is ours to run.
base::Status MakeOwnerExecutable(const std::string&) { return base::Status::Ok(); }

// A file made in a shared folder takes that folder's ACL, which decides who
// may write it; there are no permission bits to widen.
base::Status MakeWritableByAll(const std::string&) { return base::Status::Ok(); }

base::Status MakeReadOnly(const std::string& path) {
  std::wstring wide = Widen(path);
  DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Win32Error("stat " + path, GetLastError());
  // FILE_ATTRIBUTE_NORMAL is only valid alone; the other attributes stay.
  attributes = (attributes & ~FILE_ATTRIBUTE_NORMAL) | FILE_ATTRIBUTE_READONLY;
  if (!SetFileAttributesW(wide.c_str(), attributes)) return Win32Error("chmod " + path, GetLastError());
  return base::Status::Ok();
}

bool HasPermissionBits() { return false; }

}  // namespace halvane::platform
