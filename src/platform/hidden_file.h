#pragma once

#include <string>

#include "base/status.h"

namespace halvane::platform {

// Gives the file the hidden attribute. On POSIX a file is hidden by a name
// that starts with a dot, so there is nothing to do and this always succeeds.
// On Windows errors read "hide <path>: <reason>" ("stat" when it is missing).
base::Status SetHidden(const std::string& path);

// Whether the file is hidden: its name starts with a dot on POSIX, it has the
// hidden attribute on Windows. False when it cannot be read.
bool IsHidden(const std::string& path);

}  // namespace halvane::platform
