#include "platform/directory_watcher.h"

#include <windows.h>

#include <atomic>
#include <deque>
#include <map>
#include <set>
#include <utility>

#include "base/mutex.h"
#include "platform/environment.h"
#include "platform/win32_error.h"
#include "platform/win32_text.h"

namespace halvane::platform {

namespace {

constexpr ULONG_PTR kWakeKey = 0;
// Modifications are asked for only to look at unfinished files again soon.
constexpr DWORD kNotifyFilter = FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_DIR_NAME |
                                FILE_NOTIFY_CHANGE_LAST_WRITE | FILE_NOTIFY_CHANGE_SIZE;
// How often files that a writer still holds are looked at again: the system
// reports no close.
constexpr DWORD kRecheckMilliseconds = 250;
constexpr DWORD kBufferSize = 64 * 1024;  // the most a network share accepts

enum class Completeness { kComplete, kBeingWritten, kGone };

// A file removed while still open keeps its name until its last handle
// closes, and refuses to be opened meanwhile; its removal is reported then.
bool DeletePending(const std::wstring& path) {
  HANDLE file =
      CreateFileW(path.c_str(), FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                  nullptr, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return true;  // not even its attributes are left to read
  FILE_STANDARD_INFO info;
  bool pending = GetFileInformationByHandleEx(file, FileStandardInfo, &info, sizeof info) && info.DeletePending;
  CloseHandle(file);
  return pending;
}

// A file is complete once nobody writes it: opening it for reading while
// denying writers then succeeds. Readers (scanners, indexers) may stay.
Completeness CompletenessOf(const std::wstring& path) {
  DWORD attributes = GetFileAttributesW(path.c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) return Completeness::kGone;
  if (attributes & FILE_ATTRIBUTE_DIRECTORY) return Completeness::kComplete;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                            OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file != INVALID_HANDLE_VALUE) {
    CloseHandle(file);
    return Completeness::kComplete;
  }
  switch (GetLastError()) {
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
      return Completeness::kBeingWritten;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return Completeness::kGone;
    case ERROR_ACCESS_DENIED:
      return DeletePending(path) ? Completeness::kGone : Completeness::kComplete;
    default:
      // Nobody is shown to write it: the reader of the event meets the error itself.
      return Completeness::kComplete;
  }
}

struct Watch {
  std::string directory;
  HANDLE handle = INVALID_HANDLE_VALUE;
  DWORD volume = 0;
  uint64_t index = 0;
  OVERLAPPED overlapped{};
  bool reading = false;  // a read is outstanding and owns `overlapped` and `buffer`
  alignas(DWORD) BYTE buffer[kBufferSize];
};

}  // namespace

struct DirectoryWatcher::Impl {
  HANDLE port = nullptr;
  std::atomic<bool> closed{false};

  base::Mutex mutex;
  std::map<ULONG_PTR, std::unique_ptr<Watch>> watches GUARDED_BY(mutex);
  ULONG_PTR last_key GUARDED_BY(mutex) = kWakeKey;

  // Used only by the task in Next.
  std::deque<DirectoryEvent> ready;
  std::set<std::string> unfinished;  // new files whose writer still holds them

  ~Impl() {
    for (auto& [key, watch] : watches) {
      if (watch->reading) {
        // The read owns the buffer until it has ended.
        CancelIoEx(watch->handle, &watch->overlapped);
        DWORD ignored;
        GetOverlappedResult(watch->handle, &watch->overlapped, &ignored, TRUE);
      }
      CloseHandle(watch->handle);
    }
    if (port) CloseHandle(port);
  }

  // REQUIRES: no read of `watch` is outstanding.
  void StartRead(Watch& watch) {
    watch.overlapped = OVERLAPPED{};
    watch.reading = ReadDirectoryChangesW(watch.handle, watch.buffer, kBufferSize, FALSE, kNotifyFilter, nullptr,
                                          &watch.overlapped, nullptr);
    // A directory that cannot be read again (it was removed) is no longer watched.
  }

  void Consider(const std::string& path) {
    switch (CompletenessOf(Widen(path))) {
      case Completeness::kComplete:
        unfinished.erase(path);
        ready.push_back({DirectoryEventKind::kCreated, path});
        break;
      case Completeness::kBeingWritten:
        unfinished.insert(path);
        break;
      case Completeness::kGone:
        unfinished.erase(path);
        break;
    }
  }

  void RecheckUnfinished() {
    std::set<std::string> paths = unfinished;
    for (const std::string& path : paths) Consider(path);
  }

  void Translate(const Watch& watch, DWORD bytes) {
    const BYTE* at = watch.buffer;
    for (;;) {
      const auto* info = reinterpret_cast<const FILE_NOTIFY_INFORMATION*>(at);
      std::string name = Narrow(std::wstring_view(info->FileName, info->FileNameLength / sizeof(wchar_t)));
      std::string path = JoinPath(watch.directory, name);
      switch (info->Action) {
        case FILE_ACTION_ADDED:
        case FILE_ACTION_RENAMED_NEW_NAME:
          Consider(path);
          break;
        case FILE_ACTION_MODIFIED:
          if (unfinished.count(path)) Consider(path);
          break;
        default:  // removed, or renamed away: a new name is reported on its own
          unfinished.erase(path);
          break;
      }
      if (info->NextEntryOffset == 0 || at + info->NextEntryOffset >= watch.buffer + bytes) break;
      at += info->NextEntryOffset;
    }
  }

  // Takes one completion; false once the watcher is woken for its close.
  bool Wait() {
    DWORD bytes = 0;
    ULONG_PTR key = kWakeKey;
    OVERLAPPED* overlapped = nullptr;
    DWORD timeout = unfinished.empty() ? INFINITE : kRecheckMilliseconds;
    BOOL ok = GetQueuedCompletionStatus(port, &bytes, &key, &overlapped, timeout);
    DWORD error = ok ? ERROR_SUCCESS : GetLastError();
    if (overlapped == nullptr) {
      if (!ok && error == WAIT_TIMEOUT) {
        RecheckUnfinished();
        return true;
      }
      return false;  // the wake packet, or the port is gone
    }
    Watch* watch;
    {
      base::MutexLock lock(&mutex);
      auto it = watches.find(key);
      if (it == watches.end()) return true;
      watch = it->second.get();
    }
    watch->reading = false;
    if (ok && bytes > 0) {
      // Files closed before these events come first, and a busy directory
      // never holds a closed file back.
      RecheckUnfinished();
      Translate(*watch, bytes);
    } else if (ok || error == ERROR_NOTIFY_ENUM_DIR) {
      // The system's buffer ran over and its events are lost.
      ready.push_back({DirectoryEventKind::kOverflow, ""});
    } else {
      return true;  // the directory is gone or its handle closed: no more reads
    }
    StartRead(*watch);
    return true;
  }

  bool Next(DirectoryEvent* event) {
    while (!closed.load()) {
      if (!ready.empty()) {
        *event = std::move(ready.front());
        ready.pop_front();
        return true;
      }
      if (!Wait()) return false;
    }
    return false;
  }
};

DirectoryWatcher::DirectoryWatcher(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

DirectoryWatcher::~DirectoryWatcher() = default;

base::Status MakeDirectoryWatcher(std::unique_ptr<DirectoryWatcher>* watcher) {
  auto impl = std::make_unique<DirectoryWatcher::Impl>();
  impl->port = CreateIoCompletionPort(INVALID_HANDLE_VALUE, nullptr, 0, 1);
  if (impl->port == nullptr) return Win32Error("CreateIoCompletionPort", GetLastError());
  watcher->reset(new DirectoryWatcher(std::move(impl)));
  return base::Status::Ok();
}

base::Status DirectoryWatcher::Add(const std::string& directory) {
  auto watch = std::make_unique<Watch>();
  watch->directory = directory;
  watch->handle = CreateFileW(Widen(directory).c_str(), FILE_LIST_DIRECTORY,
                              FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                              FILE_FLAG_BACKUP_SEMANTICS | FILE_FLAG_OVERLAPPED, nullptr);
  if (watch->handle == INVALID_HANDLE_VALUE) return Win32Error("watch " + directory, GetLastError());
  BY_HANDLE_FILE_INFORMATION info;
  DWORD error = ERROR_SUCCESS;
  if (!GetFileInformationByHandle(watch->handle, &info)) {
    error = GetLastError();
  } else if (!(info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)) {
    error = ERROR_DIRECTORY;
  }
  if (error != ERROR_SUCCESS) {
    CloseHandle(watch->handle);
    return Win32Error("watch " + directory, error);
  }
  watch->volume = info.dwVolumeSerialNumber;
  watch->index = (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow;

  base::MutexLock lock(&impl_->mutex);
  for (const auto& [key, other] : impl_->watches) {
    // A directory added twice under two names keeps the first name.
    if (other->volume == watch->volume && other->index == watch->index) {
      CloseHandle(watch->handle);
      return base::Status::Ok();
    }
  }
  ULONG_PTR key = ++impl_->last_key;
  if (CreateIoCompletionPort(watch->handle, impl_->port, key, 0) == nullptr) {
    error = GetLastError();
    CloseHandle(watch->handle);
    return Win32Error("watch " + directory, error);
  }
  if (!ReadDirectoryChangesW(watch->handle, watch->buffer, kBufferSize, FALSE, kNotifyFilter, nullptr,
                             &watch->overlapped, nullptr)) {
    error = GetLastError();
    CloseHandle(watch->handle);
    return Win32Error("watch " + directory, error);
  }
  watch->reading = true;
  impl_->watches.emplace(key, std::move(watch));
  return base::Status::Ok();
}

bool DirectoryWatcher::Next(DirectoryEvent* event) { return impl_->Next(event); }

void DirectoryWatcher::Close() {
  impl_->closed.store(true);
  // A failed post leaves Next to notice `closed` on its next event.
  PostQueuedCompletionStatus(impl_->port, 0, kWakeKey, nullptr);
}

std::optional<EntryStamp> StampOf(const std::string& path) {
  HANDLE file = CreateFileW(Widen(path).c_str(), FILE_READ_ATTRIBUTES,
                            FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr, OPEN_EXISTING,
                            FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (file == INVALID_HANDLE_VALUE) return std::nullopt;
  BY_HANDLE_FILE_INFORMATION info;
  FILE_BASIC_INFO basic;
  bool ok = GetFileInformationByHandle(file, &info) &&
            GetFileInformationByHandleEx(file, FileBasicInfo, &basic, sizeof basic);
  CloseHandle(file);
  if (!ok) return std::nullopt;
  constexpr int64_t kTicksPerSecond = 10'000'000;  // 100 ns ticks
  int64_t change = basic.ChangeTime.QuadPart;
  return EntryStamp{info.dwVolumeSerialNumber,
                    (static_cast<uint64_t>(info.nFileIndexHigh) << 32) | info.nFileIndexLow,
                    change / kTicksPerSecond, (change % kTicksPerSecond) * 100};
}

}  // namespace halvane::platform
