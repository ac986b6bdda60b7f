#pragma once

#include <string>

#include "helper/status.h"

namespace client {

// Connects to 127.0.0.1 on `port`, writes `data` followed by one "\n" and
// closes the connection; nothing is read. An error when the port is out of
// range, the connection is refused or the write fails.
helper::Status SendLine(int port, const std::string& data);

}  // namespace client
