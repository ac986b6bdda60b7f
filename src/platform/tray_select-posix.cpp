#include "platform/environment.h"
#include "platform/tray.h"

namespace platform {

#ifdef HALVANE_HAVE_APPINDICATOR
// Null when no graphical session can be reached.
std::unique_ptr<Tray> NewDesktopTray();
#endif

std::unique_ptr<Tray> NewTray() {
#ifdef HALVANE_HAVE_APPINDICATOR
  if (!GetEnvOrEmpty("DISPLAY").empty() || !GetEnvOrEmpty("WAYLAND_DISPLAY").empty()) {
    if (auto tray = NewDesktopTray()) return tray;
  }
#endif
  return NewHeadlessTray();
}

}  // namespace platform
