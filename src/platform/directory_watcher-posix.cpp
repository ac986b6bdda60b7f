#include "platform/directory_watcher.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <unordered_map>
#include <unordered_set>

#include "base/mutex.h"
#include "platform/environment.h"
#include "platform/posix_error.h"

namespace halvane::platform {

namespace {

constexpr uint32_t kWatchMask = IN_CREATE | IN_CLOSE_WRITE | IN_MOVED_TO | IN_MOVED_FROM | IN_DELETE | IN_ONLYDIR;

// A regular file with a single name is still being written by whoever created
// it; anything else (a directory, a link to an existing file) is complete.
bool BeingWritten(const std::string& path) {
  struct stat info;
  if (lstat(path.c_str(), &info) != 0) return true;  // gone again: its removal follows
  return S_ISREG(info.st_mode) && info.st_nlink == 1;
}

}  // namespace

struct DirectoryWatcher::Impl {
  int inotify_fd = -1;
  int wake_fd = -1;
  std::atomic<bool> closed{false};

  base::Mutex mutex;
  std::unordered_map<int, std::string> directories GUARDED_BY(mutex);  // watch descriptor -> directory

  // Used only by the task in Next.
  alignas(struct inotify_event) char buffer[64 * 1024];
  size_t buffered = 0;
  size_t offset = 0;
  std::unordered_set<std::string> unfinished;  // files created whose writer has not closed them yet
  uint32_t unfinished_move = 0;                // cookie of an unfinished file renamed away; 0 for none

  ~Impl() {
    if (inotify_fd >= 0) ::close(inotify_fd);
    if (wake_fd >= 0) ::close(wake_fd);
  }

  std::string DirectoryOf(const struct inotify_event& e) {
    base::MutexLock lock(&mutex);
    auto it = directories.find(e.wd);
    if (it == directories.end()) return {};
    std::string directory = it->second;
    if (e.mask & IN_IGNORED) directories.erase(it);
    return directory;
  }

  // Turns one system event into at most one event of ours.
  bool Translate(const struct inotify_event& e, DirectoryEvent* event) {
    if (e.mask & IN_Q_OVERFLOW) {
      *event = {DirectoryEventKind::kOverflow, ""};
      return true;
    }
    std::string directory = DirectoryOf(e);
    if (directory.empty() || e.len == 0) return false;
    std::string path = JoinPath(directory, e.name);
    auto created = [&] {
      *event = {DirectoryEventKind::kCreated, path};
      return true;
    };
    if (e.mask & IN_CREATE) {
      if ((e.mask & IN_ISDIR) || !BeingWritten(path)) return created();
      unfinished.insert(path);
      return false;
    }
    if (e.mask & IN_CLOSE_WRITE) {
      // Only the close that finishes a creation counts; later writes do not.
      return unfinished.erase(path) > 0 && created();
    }
    if (e.mask & IN_MOVED_FROM) {
      if (unfinished.erase(path) > 0) unfinished_move = e.cookie;
      return false;
    }
    if (e.mask & IN_MOVED_TO) {
      // A file renamed while its writer still has it open waits for that close.
      if (e.cookie != 0 && e.cookie == unfinished_move) {
        unfinished_move = 0;
        unfinished.insert(path);
        return false;
      }
      return created();
    }
    if (e.mask & IN_DELETE) unfinished.erase(path);
    return false;
  }

  bool Next(DirectoryEvent* event) {
    while (!closed.load()) {
      if (offset < buffered) {
        const auto* e = reinterpret_cast<const struct inotify_event*>(buffer + offset);
        offset += sizeof(struct inotify_event) + e->len;
        if (Translate(*e, event)) return true;
        continue;
      }
      struct pollfd fds[2] = {{inotify_fd, POLLIN, 0}, {wake_fd, POLLIN, 0}};
      if (::poll(fds, 2, -1) < 0) {
        if (errno == EINTR) continue;
        return false;
      }
      if (fds[1].revents != 0) return false;
      ssize_t got = ::read(inotify_fd, buffer, sizeof buffer);
      if (got < 0) {
        if (errno == EINTR || errno == EAGAIN) continue;
        return false;
      }
      buffered = static_cast<size_t>(got);
      offset = 0;
    }
    return false;
  }
};

DirectoryWatcher::DirectoryWatcher(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}

DirectoryWatcher::~DirectoryWatcher() = default;

base::Status MakeDirectoryWatcher(std::unique_ptr<DirectoryWatcher>* watcher) {
  auto impl = std::make_unique<DirectoryWatcher::Impl>();
  impl->inotify_fd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
  if (impl->inotify_fd < 0) return PosixError("inotify_init1", errno);
  impl->wake_fd = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
  if (impl->wake_fd < 0) return PosixError("eventfd", errno);
  watcher->reset(new DirectoryWatcher(std::move(impl)));
  return base::Status::Ok();
}

base::Status DirectoryWatcher::Add(const std::string& directory) {
  int wd = inotify_add_watch(impl_->inotify_fd, directory.c_str(), kWatchMask);
  if (wd < 0) return PosixError("watch " + directory, errno);
  base::MutexLock lock(&impl_->mutex);
  // A directory added twice under two names keeps the first name.
  impl_->directories.emplace(wd, directory);
  return base::Status::Ok();
}

bool DirectoryWatcher::Next(DirectoryEvent* event) { return impl_->Next(event); }

void DirectoryWatcher::Close() {
  impl_->closed.store(true);
  uint64_t one = 1;
  // The eventfd counter cannot overflow from a few closes; a failed write
  // leaves Next to notice `closed` on its next event.
  [[maybe_unused]] ssize_t written = ::write(impl_->wake_fd, &one, sizeof one);
}

std::optional<EntryStamp> StampOf(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return std::nullopt;
  return EntryStamp{static_cast<uint64_t>(info.st_dev), static_cast<uint64_t>(info.st_ino),
                    static_cast<int64_t>(info.st_ctim.tv_sec), static_cast<int64_t>(info.st_ctim.tv_nsec)};
}

}  // namespace halvane::platform
