#pragma once

#include <string>

#include "base/status.h"

namespace halvane::targets {

// Connects to 127.0.0.1 on `port`, writes `data` followed by one "\n" and
// closes the connection; nothing is read. An error when the port is out of
// range, the connection is refused or the write fails.
base::Status SendLine(int port, const std::string& data);

}  // namespace halvane::targets
