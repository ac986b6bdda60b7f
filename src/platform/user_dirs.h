#pragma once

#include <string>

#include "base/status.h"

namespace halvane::platform {

// The profile directory of the user the process runs as. On POSIX: $HOME;
// an error when it is unset or empty. On Windows: the known folder Profile.
base::Status UserHomeDir(std::string* dir);

// The full path of the running executable.
base::Status ExecutablePath(std::string* path);

}  // namespace halvane::platform
