#pragma once

#include <cstddef>

#include "base/status.h"

namespace halvane::platform {

// Raises the process's soft limit of open descriptors to its hard limit, so
// that many held connections do not shut out files and outgoing requests.
// An error when the limits cannot be read or set; the old limit then holds.
base::Status RaiseDescriptorLimit();

// The soft limit of open descriptors in force now: 1024 when it cannot be
// read, at most 1 << 20 (also when unlimited). Windows has no such limit for
// sockets and files: raising succeeds and the limit is a fixed 16384.
size_t DescriptorLimit();

}  // namespace halvane::platform
