#include "platform/file_replace.h"

#include <algorithm>
#include <string>

#include "platform/win32_error.h"
#include "platform/win32_owned_handle.h"
#include "platform/win32_text.h"

namespace halvane::platform {

namespace {

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

base::Status WriteAndFlush(HANDLE handle, std::string_view content, const std::string& path) {
  while (!content.empty()) {
    DWORD chunk = static_cast<DWORD>(std::min<size_t>(content.size(), 1u << 30));
    DWORD written = 0;
    if (!WriteFile(handle, content.data(), chunk, &written, nullptr)) {
      return Win32Error("write " + path, GetLastError());
    }
    content.remove_prefix(written);
  }
  if (!FlushFileBuffers(handle)) return Win32Error("sync " + path, GetLastError());
  return base::Status::Ok();
}

base::Status CloseChecked(OwnedHandle& handle, const std::string& path) {
  if (!CloseHandle(handle.Release())) return Win32Error("close " + path, GetLastError());
  return base::Status::Ok();
}

// The file a link at `path` points to, so that the link stays a link.
base::Status ResolveLinks(const std::string& path, std::string* target) {
  OwnedHandle handle(
      CreateFileW(Widen(path).c_str(), 0, kShareAll, nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr));
  if (!handle.Valid()) return Win32Error("open " + path, GetLastError());
  std::wstring final_path(MAX_PATH, L'\0');
  for (;;) {
    DWORD n = GetFinalPathNameByHandleW(handle.Get(), final_path.data(), static_cast<DWORD>(final_path.size()),
                                        FILE_NAME_NORMALIZED);
    if (n == 0) return Win32Error("open " + path, GetLastError());
    if (n < final_path.size()) {
      final_path.resize(n);
      break;
    }
    final_path.resize(n);
  }
  // "\\?\C:\x" names the same file as "C:\x"; the shorter form is the one
  // that error texts and MoveFileExW's fallback take.
  if (final_path.rfind(L"\\\\?\\UNC\\", 0) == 0) {
    final_path = L"\\" + final_path.substr(7);
  } else if (final_path.rfind(L"\\\\?\\", 0) == 0) {
    final_path = final_path.substr(4);
  }
  *target = Narrow(final_path);
  return base::Status::Ok();
}

// Creates a fresh temporary file beside `target`; its name is unique to the
// thread and the moment, and CREATE_NEW makes sure no other file is reused.
base::Status CreateTemporary(const std::string& path, const std::string& target, OwnedHandle* file,
                             std::string* temp) {
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  for (int attempt = 0;; ++attempt) {
    *temp = target + ".tmp-" + std::to_string(GetCurrentThreadId()) + "-" + std::to_string(now.QuadPart + attempt);
    *file = OwnedHandle(
        CreateFileW(Widen(*temp).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr));
    if (file->Valid()) return base::Status::Ok();
    DWORD error = GetLastError();
    // The folder is what is missing as a rule: name the file the caller asked for.
    if (error != ERROR_FILE_EXISTS || attempt == 100) return Win32Error("open " + path, error);
  }
}

// Puts the temporary file in the target's place. ReplaceFileW keeps the
// target's ACL, attributes (read-only aside, which CheckWritable refused) and
// creation time; a target that does not exist (any more) is simply moved to.
base::Status MoveIntoPlace(const std::string& temp, const std::string& target, bool exists) {
  std::wstring wide_temp = Widen(temp), wide_target = Widen(target);
  if (exists) {
    if (ReplaceFileW(wide_target.c_str(), wide_temp.c_str(), nullptr, REPLACEFILE_IGNORE_MERGE_ERRORS, nullptr,
                     nullptr)) {
      return base::Status::Ok();
    }
    DWORD error = GetLastError();
    // ERROR_UNABLE_TO_MOVE_REPLACEMENT: the old file is gone already and the
    // new one still has its temporary name; moving it completes the write.
    if (error != ERROR_FILE_NOT_FOUND && error != ERROR_UNABLE_TO_MOVE_REPLACEMENT) {
      return Win32Error("rename " + temp + " to " + target, error);
    }
  }
  if (!MoveFileExW(wide_temp.c_str(), wide_target.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) {
    return Win32Error("rename " + temp + " to " + target, GetLastError());
  }
  return base::Status::Ok();
}

}  // namespace

base::Status CheckWritable(const std::string& path) {
  std::wstring wide = Widen(path);
  DWORD attributes = GetFileAttributesW(wide.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Win32Error("open " + path, GetLastError());
  // Administrators may open a read-only file for writing with backup rights;
  // the attribute still marks it as not to be changed.
  if (attributes & FILE_ATTRIBUTE_READONLY) return Win32Error("open " + path, ERROR_ACCESS_DENIED);
  OwnedHandle handle(
      CreateFileW(wide.c_str(), GENERIC_WRITE, kShareAll, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!handle.Valid()) return Win32Error("open " + path, GetLastError());
  return base::Status::Ok();
}

base::Status CheckFolderWritable(const std::string& dir) {
  std::wstring probe = Widen(dir + "\\.halvane-write-probe-" + std::to_string(GetCurrentProcessId()));
  OwnedHandle handle(CreateFileW(probe.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_TEMPORARY | FILE_ATTRIBUTE_HIDDEN | FILE_FLAG_DELETE_ON_CLOSE,
                                 nullptr));
  if (!handle.Valid()) return Win32Error("create in " + dir, GetLastError());
  return base::Status::Ok();
}

base::Status WriteFileAtomically(const std::string& path, std::string_view content) {
  std::string target = path;
  DWORD attributes = GetFileAttributesW(Widen(path).c_str());
  bool exists = attributes != INVALID_FILE_ATTRIBUTES;
  if (exists) {
    base::Status allowed = CheckWritable(path);
    if (!allowed.ok()) return allowed;
    if (attributes & FILE_ATTRIBUTE_REPARSE_POINT) {
      base::Status resolved = ResolveLinks(path, &target);
      if (!resolved.ok()) return resolved;
    }
  } else if (DWORD error = GetLastError(); error != ERROR_FILE_NOT_FOUND && error != ERROR_PATH_NOT_FOUND) {
    return Win32Error("open " + path, error);
  }

  OwnedHandle file;
  std::string temp;
  if (base::Status created = CreateTemporary(path, target, &file, &temp); !created.ok()) return created;
  base::Status status = WriteAndFlush(file.Get(), content, temp);
  base::Status closed = CloseChecked(file, temp);
  if (status.ok()) status = closed;
  if (status.ok()) status = MoveIntoPlace(temp, target, exists);
  if (!status.ok()) DeleteFileW(Widen(temp).c_str());
  return status;
}

base::Status WriteExecutableFile(const std::string& path, std::string_view content,
                                 const std::string& mode_source) {
  // No execute permission to copy on Windows; the source must exist all the same.
  if (GetFileAttributesW(Widen(mode_source).c_str()) == INVALID_FILE_ATTRIBUTES) {
    return Win32Error("stat " + mode_source, GetLastError());
  }
  OwnedHandle file(CreateFileW(Widen(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS,
                               FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.Valid()) return Win32Error("open " + path, GetLastError());
  base::Status written = WriteAndFlush(file.Get(), content, path);
  if (!written.ok()) return written;
  return CloseChecked(file, path);
}

}  // namespace halvane::platform
