#include "platform/file_status.h"

#include <sys/stat.h>

#include <cerrno>

#include "platform/posix_error.h"

namespace halvane::platform {

PathState StatPath(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) == 0) return PathState::kExists;
  // ENOTDIR means that a file stands where the path needs a folder, as in "/etc/hosts/x". A link
  // whose target is gone gives ENOENT and so counts as missing too.
  if (errno == ENOENT || errno == ENOTDIR) return PathState::kMissing;
  return PathState::kUnreadable;
}

base::Status StatIsDirectory(const std::string& path, bool* is_directory) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return PosixError("stat " + path, errno);
  *is_directory = S_ISDIR(info.st_mode);
  return base::Status::Ok();
}

base::Status MakeOwnerExecutable(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return PosixError("stat " + path, errno);
  // The mask drops the file type that st_mode also carries and keeps the permission, set-id and
  // sticky bits: 0100644 becomes 0644, then 0744.
  if (chmod(path.c_str(), (info.st_mode & 07777) | S_IXUSR) != 0) return PosixError("chmod " + path, errno);
  return base::Status::Ok();
}

base::Status MakeWritableByAll(const std::string& path) {
  // Sets the whole mode instead of adding to it, so execute bits are cleared; unlike the mode
  // given at creation, chmod is not narrowed by the umask.
  if (chmod(path.c_str(), 0666) != 0) return PosixError("chmod " + path, errno);
  return base::Status::Ok();
}

base::Status MakeReadOnly(const std::string& path) {
  struct stat info;
  if (stat(path.c_str(), &info) != 0) return PosixError("stat " + path, errno);
  // 07555 lacks just the three write bits: 0644 becomes 0444 and 0755 becomes 0555.
  if (chmod(path.c_str(), info.st_mode & 07555) != 0) return PosixError("chmod " + path, errno);
  return base::Status::Ok();
}

bool HasPermissionBits() { return true; }

}  // namespace halvane::platform
