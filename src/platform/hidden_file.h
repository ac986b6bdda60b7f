#pragma once

#include <string>

#include "helper/status.h"

namespace platform {

// Gives the file the hidden attribute. On POSIX a file is hidden by a name
// that starts with a dot, so there is nothing to do and this always succeeds.
helper::Status SetHidden(const std::string& path);

}  // namespace platform
