/*
 * Reads and raises the soft RLIMIT_NOFILE of the process; nothing is cached, so a raise shows in
 * the next DescriptorLimit call.
 */
#include "platform/descriptor_limit.h"

#include <sys/resource.h>

#include <cerrno>

#include "platform/posix_error.h"

namespace halvane::platform {

namespace {
constexpr rlim_t kDefaultLimit = 1024;
constexpr rlim_t kUnlimited = rlim_t{1} << 20;
}  // namespace

base::Status RaiseDescriptorLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return PosixError("getrlimit RLIMIT_NOFILE", errno);
  if (limit.rlim_cur == limit.rlim_max) return base::Status::Ok();
  // The hard limit goes back as read: an unprivileged process could not raise it again once
  // lowered.
  limit.rlim_cur = limit.rlim_max;
  if (setrlimit(RLIMIT_NOFILE, &limit) != 0) return PosixError("setrlimit RLIMIT_NOFILE", errno);
  return base::Status::Ok();
}

size_t DescriptorLimit() {
  rlimit limit{};
  if (getrlimit(RLIMIT_NOFILE, &limit) != 0) return kDefaultLimit;
  // Finite limits are capped too: 2097152 is reported as 1048576.
  if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > kUnlimited) return kUnlimited;
  return static_cast<size_t>(limit.rlim_cur);
}

}  // namespace halvane::platform
