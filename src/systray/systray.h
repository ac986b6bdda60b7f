#pragma once

#include <functional>
#include <string>

namespace halvane::platform {
class Tray;
}

namespace halvane::systray {

extern const char kTooltip[];
extern const char kCloseEntry[];

// Runs the tray on the calling thread for the rest of the process: onReady
// runs in a task of its own once the tray exists. Choosing the close entry
// (or a close request of the system) removes the tray and calls `exit` with 0.
void Run(platform::Tray& tray, const std::string& version, std::function<void(int)> exit);

// Logs the configuration, sets icon and tooltip and starts the menu task.
void onReady(platform::Tray& tray, const std::string& version, std::function<void(int)> exit);

}  // namespace halvane::systray
