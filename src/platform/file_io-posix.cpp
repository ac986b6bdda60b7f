#include "platform/file_io.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/posix_error.h"

namespace halvane::platform {

namespace {

struct DirectoryCloser {
  void operator()(DIR* directory) const { ::closedir(directory); }
};

}  // namespace

base::Status OpenFile(const std::string& path, const char* mode, File* file) {
  // "e": close-on-exec, so that started programs do not hold our files open.
  std::string flags = std::string(mode) + "e";
  file->reset(std::fopen(path.c_str(), flags.c_str()));
  if (!*file) return PosixError("open " + path, errno);
  return base::Status::Ok();
}

base::Status ReadFile(const std::string& path, std::string* content) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return PosixError("open " + path, errno);
  content->clear();
  char buffer[16 * 1024];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n > 0) {
      content->append(buffer, static_cast<size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      int error_number = errno;
      ::close(fd);
      return PosixError("read " + path, error_number);
    }
  }
  ::close(fd);
  return base::Status::Ok();
}

base::Status RenameFile(const std::string& from, const std::string& to) {
  if (::rename(from.c_str(), to.c_str()) != 0) return PosixError("rename " + from + " to " + to, errno);
  return base::Status::Ok();
}

base::Status RemoveFile(const std::string& path) {
  if (::unlink(path.c_str()) != 0 && errno != ENOENT) return PosixError("remove " + path, errno);
  return base::Status::Ok();
}

base::Status CreateDirectory(const std::string& path, bool* created) {
  bool made = ::mkdir(path.c_str(), 0755) == 0;
  if (created != nullptr) *created = made;
  if (made) return base::Status::Ok();
  int error_number = errno;
  struct stat info;
  if (error_number == EEXIST && ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) {
    return base::Status::Ok();
  }
  return PosixError("mkdir " + path, error_number);
}

base::Status CreateDirectories(const std::string& path) {
  // Each prefix ending before a separator, then the whole path.
  for (size_t slash = path.find('/', 1); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    std::string prefix = path.substr(0, slash);
    // With a doubled slash the directory was handled one round earlier: "a//b" gives the prefixes
    // "a" and "a/", and the second is skipped.
    if (prefix.back() == '/') continue;
    base::Status made = CreateDirectory(prefix);
    if (!made.ok()) return made;
  }
  return CreateDirectory(path);
}

base::Status ListFiles(const std::string& directory, std::vector<std::string>* names) {
  std::unique_ptr<DIR, DirectoryCloser> listing(::opendir(directory.c_str()));
  if (!listing) return PosixError("open " + directory, errno);
  names->clear();
  errno = 0;
  while (struct dirent* entry = ::readdir(listing.get())) {
    std::string name = entry->d_name;
    if (name == "." || name == "..") continue;
    bool is_directory = entry->d_type == DT_DIR;
    if (entry->d_type == DT_UNKNOWN || entry->d_type == DT_LNK) {
      struct stat info;
      is_directory = ::fstatat(::dirfd(listing.get()), entry->d_name, &info, 0) == 0 && S_ISDIR(info.st_mode);
    }
    if (!is_directory) names->push_back(std::move(name));
    errno = 0;
  }
  if (errno != 0) return PosixError("read " + directory, errno);
  std::sort(names->begin(), names->end());
  return base::Status::Ok();
}

}  // namespace halvane::platform
