#pragma once

#include <vector>

#include "base/status.h"
#include "config/settings.h"

namespace halvane::app {

// The name the installer registers the update service under.
inline constexpr char kUpdateServiceName[] = "halvane-update";

// The program as the machine's update service: no tray and no listeners,
// only the update check at its start and then once a day, logged to
// "halvane-update.log" in the machine's data folder. Returns when the
// service is stopped. Each failed `settings_problems` becomes a warning line.
base::Status RunUpdateService(const config::Settings& settings,
                              const std::vector<base::Status>& settings_problems);

}  // namespace halvane::app
