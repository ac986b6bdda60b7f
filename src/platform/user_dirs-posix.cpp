#include "platform/user_dirs.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/environment.h"
#include "platform/posix_error.h"

namespace halvane::platform {

base::Status UserHomeDir(std::string* dir) {
  if (auto home = GetEnv("HOME"); home && !home->empty()) {
    *dir = *home;
    return base::Status::Ok();
  }
  return base::Status::Error(base::Code::kIo, "$HOME is not defined");
}

base::Status ExecutablePath(std::string* path) {
  std::vector<char> buffer(4096);
  // readlink adds no terminating null, so the count it returns sets the string's length.
  ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n < 0) return PosixError("readlink /proc/self/exe", errno);
  *path = std::string(buffer.data(), static_cast<size_t>(n));
  return base::Status::Ok();
}

}  // namespace halvane::platform
