#include "platform/file_replace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <memory>
#include <vector>

#include "platform/posix_error.h"

namespace halvane::platform {

namespace {

constexpr mode_t kAnyWrite = S_IWUSR | S_IWGRP | S_IWOTH;

class FileDescriptor {
 public:
  explicit FileDescriptor(int fd) : fd_(fd) {}
  ~FileDescriptor() {
    if (fd_ >= 0) ::close(fd_);
  }
  FileDescriptor(const FileDescriptor&) = delete;
  FileDescriptor& operator=(const FileDescriptor&) = delete;

  int Get() const { return fd_; }
  // Closes now, so that a late write error shows; the error of close or ok.
  base::Status Close(const std::string& path) {
    int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return PosixError("close " + path, errno);
    return base::Status::Ok();
  }

 private:
  int fd_;
};

base::Status WriteAndSync(int fd, std::string_view content, const std::string& path) {
  const char* data = content.data();
  size_t left = content.size();
  while (left > 0) {
    ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      return PosixError("write " + path, errno);
    }
    data += n;
    left -= static_cast<size_t>(n);
  }
  if (::fsync(fd) != 0) return PosixError("sync " + path, errno);
  return base::Status::Ok();
}

base::Status ResolveLinks(const std::string& path, std::string* target) {
  std::unique_ptr<char, decltype(&std::free)> real(::realpath(path.c_str(), nullptr), &std::free);
  if (!real) return PosixError("open " + path, errno);
  *target = real.get();
  return base::Status::Ok();
}

// Writes the temporary file completely; leaves its removal to the caller.
base::Status WriteTemporary(int fd, const std::string& temp, std::string_view content, const struct stat* like,
                            mode_t mode) {
  base::Status written = WriteAndSync(fd, content, temp);
  if (!written.ok()) return written;
  // Owner first: changing it may clear permission bits that chmod then sets.
  // Only a privileged process may give the file away; otherwise it stays ours.
  if (like != nullptr && ::fchown(fd, like->st_uid, like->st_gid) != 0 && errno != EPERM) {
    return PosixError("chown " + temp, errno);
  }
  if (::fchmod(fd, mode) != 0) return PosixError("chmod " + temp, errno);
  return base::Status::Ok();
}

}  // namespace

base::Status CheckWritable(const std::string& path) {
  if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return PosixError("open " + path, errno);
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return PosixError("open " + path, errno);
  if ((st.st_mode & kAnyWrite) == 0) return PosixError("open " + path, EACCES);
  return base::Status::Ok();
}

base::Status CheckFolderWritable(const std::string& dir) {
  if (::faccessat(AT_FDCWD, dir.c_str(), W_OK | X_OK, AT_EACCESS) != 0)
    return PosixError("create in " + dir, errno);
  struct stat st;
  if (::stat(dir.c_str(), &st) != 0) return PosixError("create in " + dir, errno);
  if ((st.st_mode & kAnyWrite) == 0) return PosixError("create in " + dir, EACCES);
  return base::Status::Ok();
}

base::Status WriteFileAtomically(const std::string& path, std::string_view content) {
  std::string target = path;
  struct stat like;
  bool exists = ::stat(path.c_str(), &like) == 0;
  if (exists) {
    base::Status allowed = CheckWritable(path);
    if (!allowed.ok()) return allowed;
    base::Status resolved = ResolveLinks(path, &target);
    if (!resolved.ok()) return resolved;
  } else if (errno != ENOENT) {
    return PosixError("open " + path, errno);
  }

  std::string pattern = target + ".tmp-XXXXXX";
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back('\0');
  FileDescriptor file(::mkostemp(name.data(), O_CLOEXEC));
  // The folder is what is missing as a rule: name the file the caller asked for.
  if (file.Get() < 0) return PosixError("open " + path, errno);
  std::string temp(name.data());

  base::Status status =
      WriteTemporary(file.Get(), temp, content, exists ? &like : nullptr, exists ? like.st_mode & 07777 : 0644);
  base::Status closed = file.Close(temp);
  if (status.ok()) status = closed;
  if (status.ok() && ::rename(temp.c_str(), target.c_str()) != 0) {
    status = PosixError("rename " + temp + " to " + target, errno);
  }
  if (!status.ok()) ::unlink(temp.c_str());
  return status;
}

base::Status WriteExecutableFile(const std::string& path, std::string_view content,
                                 const std::string& mode_source) {
  struct stat like;
  if (::stat(mode_source.c_str(), &like) != 0) return PosixError("stat " + mode_source, errno);
  FileDescriptor file(::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0700));
  if (file.Get() < 0) return PosixError("open " + path, errno);
  base::Status written = WriteAndSync(file.Get(), content, path);
  if (!written.ok()) return written;
  // Set-user-id and similar bits are not carried over to downloaded code.
  if (::fchmod(file.Get(), (like.st_mode & 0777) | S_IXUSR) != 0) return PosixError("chmod " + path, errno);
  return file.Close(path);
}

}  // namespace halvane::platform
