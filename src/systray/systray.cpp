#include "systray/systray.h"

#include <thread>

#include "config/configuration.h"
#include "log/log.h"
#include "platform/tray.h"
#include "systray/icon.h"

namespace halvane::systray {

const char kTooltip[] = "Brelvik Halvane";
const char kCloseEntry[] = "Anwendung schlie\xC3\x9F" "en";

namespace {

void menuTask(platform::Tray& tray, const std::string& version, const std::function<void(int)>& exit) {
  std::string version_entry = "Version " + version;
  int item = tray.AddMenuItem(version_entry, version_entry, nullptr);
  tray.DisableMenuItem(item);
  auto close = [&tray, exit] {
    tray.Quit();
    exit(0);
  };
  tray.AddMenuItem(kCloseEntry, kCloseEntry, close);
  tray.OnCloseRequest(close);
}

}  // namespace

void onReady(platform::Tray& tray, const std::string& version, std::function<void(int)> exit) {
  std::string json;
  // The sign-on token never reaches the log.
  if (config::Config().MarshalJson(&json, /*hide_token=*/true).ok()) {
    log::Info({"loaded configuration: " + json});
  }
  tray.SetIcon(Icon());
  tray.SetTooltip(kTooltip);
  std::thread(menuTask, std::ref(tray), version, std::move(exit)).detach();
}

void Run(platform::Tray& tray, const std::string& version, std::function<void(int)> exit) {
  tray.Run([&tray, version, exit] { onReady(tray, version, exit); });
}

}  // namespace halvane::systray
