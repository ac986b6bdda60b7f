#pragma once

#include <string>

#include "helper/status.h"

namespace platform {

// The profile directory of the user the process runs as. On POSIX: $HOME;
// an error when it is unset or empty.
helper::Status UserHomeDir(std::string* dir);

// The full path of the running executable.
helper::Status ExecutablePath(std::string* path);

}  // namespace platform
