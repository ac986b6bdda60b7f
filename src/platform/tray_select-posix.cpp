#include <dlfcn.h>
#include <limits.h>
#include <unistd.h>

#include <string>

#include "platform/environment.h"
#include "platform/tray.h"

namespace halvane::platform {

namespace {

// The desktop tray lives in a module beside the executable, loaded only in a
// graphical session, so a headless run does not map GTK and its dependencies.
constexpr char kDesktopModule[] = "halvane-tray-desktop.so";

std::string ExecutableDirectory() {
  char path[PATH_MAX];
  ssize_t length = readlink("/proc/self/exe", path, sizeof path);
  if (length <= 0 || static_cast<size_t>(length) >= sizeof path) return "";
  std::string exe(path, static_cast<size_t>(length));
  return exe.substr(0, exe.rfind('/') + 1);
}

// Null when the module is missing, does not load, or finds no session.
std::unique_ptr<Tray> LoadDesktopTray() {
  std::string dir = ExecutableDirectory();
  if (dir.empty()) return nullptr;
  // Never closed: the tray's code must stay mapped for the life of the process.
  void* module = dlopen((dir + kDesktopModule).c_str(), RTLD_NOW | RTLD_LOCAL);
  if (!module) return nullptr;
  auto create = reinterpret_cast<Tray* (*)()>(dlsym(module, "halvane_new_desktop_tray"));
  if (!create) return nullptr;
  return std::unique_ptr<Tray>(create());
}

}  // namespace

std::unique_ptr<Tray> MakeTray() {
  if (!GetEnvOrEmpty("DISPLAY").empty() || !GetEnvOrEmpty("WAYLAND_DISPLAY").empty()) {
    if (auto tray = LoadDesktopTray()) return tray;
  }
  return MakeHeadlessTray();
}

}  // namespace halvane::platform
