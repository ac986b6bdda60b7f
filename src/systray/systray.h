#pragma once

#include <functional>
#include <string>

#include "config/services.h"

namespace halvane::platform {
class Tray;
}

namespace halvane::systray {

extern const char kTooltip[];
extern const char kCloseEntry[];

// The program's tray icon and its menu.
class Systray {
 public:
  Systray(const config::Services& services, platform::Tray& tray, std::string version,
          std::function<void(int)> exit);

  // Runs the tray on the calling thread for the rest of the process: OnReady
  // runs on the tray's own thread once the tray exists. Choosing the close
  // entry (or a close request of the system) removes the tray and calls
  // `exit` with 0; so does the end of the tray's loop, so the process never
  // unwinds while the tray's threads still run.
  void Run();

  // Logs the configuration, sets icon and tooltip and builds the menu.
  void OnReady();

 private:
  const config::Services& services_;
  platform::Tray& tray_;
  const std::string version_;
  const std::function<void(int)> exit_;
};

}  // namespace halvane::systray
