#include "systray/systray.h"

#include "platform/tray.h"
#include "systray/icon.h"

namespace halvane::systray {

const char kTooltip[] = "Brelvik Halvane";
const char kCloseEntry[] =
    "Anwendung schlie\xC3\x9F"
    "en";

Systray::Systray(const config::Services& services, platform::Tray& tray, std::string version,
                 std::function<void(int)> exit)
    : services_(services), tray_(tray), version_(std::move(version)), exit_(std::move(exit)) {}

void Systray::OnReady() {
  std::string json;
  // The sign-on token never reaches the log.
  if (services_.configuration.ToJson(&json, /*hide_token=*/true).ok()) {
    services_.log.Info({"loaded configuration: " + json});
  }
  tray_.SetIcon(Icon());
  tray_.SetTooltip(kTooltip);

  std::string version_entry = "Version " + version_;
  int item = tray_.AddMenuItem(version_entry, version_entry, nullptr);
  tray_.DisableMenuItem(item);
  auto close = [this] {
    tray_.Quit();
    exit_(0);
  };
  tray_.AddMenuItem(kCloseEntry, kCloseEntry, close);
  tray_.OnCloseRequest(close);
}

void Systray::Run() {
  tray_.Run([this] { OnReady(); });
  // The loop ends only on the way out: end the process here as well, instead
  // of letting main unwind while a close handler is still on its way to exit.
  exit_(0);
}

}  // namespace halvane::systray
