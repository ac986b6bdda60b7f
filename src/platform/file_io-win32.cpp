#include "platform/file_io.h"

#include <fcntl.h>
#include <io.h>

#include <algorithm>
#include <cstring>

#include "platform/win32_error.h"
#include "platform/win32_owned_handle.h"
#include "platform/win32_text.h"

// <windows.h> names CreateDirectoryW so; ours is the function of file_io.h.
#undef CreateDirectory

namespace halvane::platform {

namespace {

// Others may read, write, rename and remove a file we hold open, as on POSIX:
// the log stays readable and a replace of an open file still succeeds.
constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

struct OpenMode {
  DWORD access = 0;
  DWORD disposition = 0;
  int crt_flags = _O_BINARY;
  const char* stdio_mode = "rb";
};

// The fopen modes the callers use; "x" (fail when the file exists) included,
// which not every C runtime of Windows knows.
bool ParseMode(const char* mode, OpenMode* parsed) {
  std::string text(mode);
  bool plus = text.find('+') != std::string::npos;
  bool exclusive = text.find('x') != std::string::npos;
  switch (text.empty() ? '\0' : text[0]) {
    case 'r':
      parsed->access = GENERIC_READ | (plus ? GENERIC_WRITE : 0);
      parsed->disposition = OPEN_EXISTING;
      parsed->crt_flags |= plus ? _O_RDWR : _O_RDONLY;
      parsed->stdio_mode = plus ? "r+b" : "rb";
      return true;
    case 'w':
      parsed->access = GENERIC_WRITE | (plus ? GENERIC_READ : 0);
      parsed->disposition = exclusive ? CREATE_NEW : CREATE_ALWAYS;
      parsed->crt_flags |= plus ? _O_RDWR : _O_WRONLY;
      parsed->stdio_mode = plus ? "w+b" : "wb";
      return true;
    case 'a':
      parsed->access = FILE_APPEND_DATA | (plus ? GENERIC_READ : 0);
      parsed->disposition = OPEN_ALWAYS;
      parsed->crt_flags |= _O_APPEND | (plus ? _O_RDWR : _O_WRONLY);
      parsed->stdio_mode = plus ? "a+b" : "ab";
      return true;
    default:
      return false;
  }
}

bool IsDirectory(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// Length of the part of `path` that is no directory to create: "C:", "C:\",
// "\\server\share\" or a leading separator.
size_t RootLength(const std::string& path) {
  if (path.size() >= 2 && IsSeparator(path[0]) && IsSeparator(path[1])) {
    size_t separators = 0;
    for (size_t i = 2; i < path.size(); ++i) {
      if (IsSeparator(path[i]) && ++separators == 2) return i + 1;
    }
    return path.size();
  }
  if (path.size() >= 2 && path[1] == ':') return path.size() >= 3 && IsSeparator(path[2]) ? 3 : 2;
  return !path.empty() && IsSeparator(path[0]) ? 1 : 0;
}

}  // namespace

base::Status OpenFile(const std::string& path, const char* mode, File* file) {
  OpenMode parsed;
  if (!ParseMode(mode, &parsed)) return Win32Error("open " + path, ERROR_INVALID_PARAMETER);
  // Files are always binary: the bytes written are the bytes in the file. A
  // handle from CreateFileW is not inherited by started programs.
  OwnedHandle handle(CreateFileW(Widen(path).c_str(), parsed.access, kShareAll, nullptr, parsed.disposition,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle.Valid()) return Win32Error("open " + path, GetLastError());
  int fd = _open_osfhandle(reinterpret_cast<intptr_t>(handle.Get()), parsed.crt_flags);
  if (fd < 0) return Win32Error("open " + path, ERROR_TOO_MANY_OPEN_FILES);
  handle.Release();
  file->reset(_fdopen(fd, parsed.stdio_mode));
  if (!*file) {
    _close(fd);
    return Win32Error("open " + path, ERROR_TOO_MANY_OPEN_FILES);
  }
  return base::Status::Ok();
}

base::Status ReadFile(const std::string& path, std::string* content) {
  OwnedHandle handle(CreateFileW(Widen(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                 FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle.Valid()) return Win32Error("open " + path, GetLastError());
  content->clear();
  char buffer[16 * 1024];
  for (;;) {
    DWORD n = 0;
    if (!::ReadFile(handle.Get(), buffer, sizeof buffer, &n, nullptr)) {
      return Win32Error("read " + path, GetLastError());
    }
    if (n == 0) break;
    content->append(buffer, n);
  }
  return base::Status::Ok();
}

base::Status RenameFile(const std::string& from, const std::string& to) {
  if (!MoveFileExW(Widen(from).c_str(), Widen(to).c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return Win32Error("rename " + from + " to " + to, GetLastError());
  }
  return base::Status::Ok();
}

base::Status RemoveFile(const std::string& path) {
  std::wstring wide = Widen(path);
  if (DeleteFileW(wide.c_str())) return base::Status::Ok();
  DWORD error = GetLastError();
  if (error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND) return base::Status::Ok();
  // POSIX removes a read-only file; Windows only once the attribute is gone.
  DWORD attributes = GetFileAttributesW(wide.c_str());
  if (error == ERROR_ACCESS_DENIED && attributes != INVALID_FILE_ATTRIBUTES &&
      (attributes & FILE_ATTRIBUTE_READONLY) && !(attributes & FILE_ATTRIBUTE_DIRECTORY) &&
      SetFileAttributesW(wide.c_str(), attributes & ~FILE_ATTRIBUTE_READONLY)) {
    if (DeleteFileW(wide.c_str())) return base::Status::Ok();
    error = GetLastError();
    SetFileAttributesW(wide.c_str(), attributes);
  }
  return Win32Error("remove " + path, error);
}

base::Status CreateDirectory(const std::string& path, bool* created) {
  std::wstring wide = Widen(path);
  bool made = ::CreateDirectoryW(wide.c_str(), nullptr) != 0;
  if (created != nullptr) *created = made;
  if (made) return base::Status::Ok();
  DWORD error = GetLastError();
  if (error == ERROR_ALREADY_EXISTS && IsDirectory(wide)) return base::Status::Ok();
  return Win32Error("mkdir " + path, error);
}

// A caller that sees <windows.h> (Asio includes it) before file_io.h calls
// this name; it is the same function.
base::Status CreateDirectoryW(const std::string& path, bool* created) { return CreateDirectory(path, created); }

base::Status CreateDirectories(const std::string& path) {
  // Each prefix ending before a separator, then the whole path; the drive or
  // share it starts with exists or nothing can be made.
  for (size_t i = RootLength(path); i < path.size(); ++i) {
    if (!IsSeparator(path[i]) || IsSeparator(path[i - 1])) continue;
    base::Status made = CreateDirectory(path.substr(0, i));
    if (!made.ok()) return made;
  }
  return CreateDirectory(path);
}

base::Status ListFiles(const std::string& directory, std::vector<std::string>* names) {
  std::wstring pattern = Widen(directory);
  if (!pattern.empty() && pattern.back() != L'\\' && pattern.back() != L'/') pattern += L'\\';
  pattern += L'*';
  WIN32_FIND_DATAW entry;
  HANDLE found = FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &entry, FindExSearchNameMatch, nullptr,
                                  FIND_FIRST_EX_LARGE_FETCH);
  names->clear();
  if (found == INVALID_HANDLE_VALUE) {
    DWORD error = GetLastError();
    // No entry at all (a drive's root has no "." and ".."): an empty listing.
    if (error == ERROR_FILE_NOT_FOUND && IsDirectory(Widen(directory))) return base::Status::Ok();
    return Win32Error("open " + directory, error);
  }
  DWORD error = ERROR_NO_MORE_FILES;
  for (;;) {
    // A link to a directory carries the directory attribute too, so it is
    // left out as on POSIX, where links are followed.
    if (!(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) names->push_back(Narrow(entry.cFileName));
    if (!FindNextFileW(found, &entry)) {
      error = GetLastError();
      break;
    }
  }
  FindClose(found);
  if (error != ERROR_NO_MORE_FILES) return Win32Error("read " + directory, error);
  std::sort(names->begin(), names->end());
  return base::Status::Ok();
}

}  // namespace halvane::platform
