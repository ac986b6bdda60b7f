#pragma once

#include <string>

#include "base/status.h"
#include "config/services.h"

namespace halvane::amadeus {

// Opens the local Amadeus bridge page in the browser program (the setting
// `browser`, by default the platform's). Returns at once: the blocking pool runs
// the browser until it ends and logs a warning when it cannot start or fails.
// An error, with the same warning, only when the pool refuses the start.
base::Status Start(const config::Services& services, bool open);

// "https://<local alias host>:<port>/amadeus-bridge?port=<port>", with
// "&open=true" appended when `open` is set; the port is the configuration's
// HTTPS port at the moment of the call.
std::string BridgeAddress(const config::Services& services, bool open);

}  // namespace halvane::amadeus
