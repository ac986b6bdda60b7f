// Entry point: wires the components together in the start-up order.
#include <thread>
#include <vector>

#include "config/config_sources.h"
#include "config/configuration.h"
#include "config/settings.h"
#include "net/http_client.h"
#include "hosts/update.h"
#include "report/error_report.h"
#include "log/log.h"
#include "app/command_line.h"
#include "update/self_update.h"
#include "platform/descriptor_limit.h"
#include "platform/tray.h"
#include "app/registry.h"
#include "app/listeners.h"
#include "systray/systray.h"

using namespace halvane;  // NOLINT: the entry point wires every component

int main(int argc, char** argv) {
  // The tray comes first: the headless one blocks the close signals for every
  // task started after it.
  std::unique_ptr<platform::Tray> tray = platform::NewTray();
  platform::IgnoreBrokenPipes();

  config::Settings settings;
  base::Status settings_status = config::LoadSettings(config::SettingsFilePath(), &settings);
  config::InstallSettings(settings);

  config::InitIniPath();
  hosts::Init({settings.local_host, settings.irisplus_host});
  app::Init();
  app::InitTransfer(app::Handler());

  log::Init();
  report::SetDsn(settings.error_dsn);
  net::SetExtraCaFile(settings.ca_file);
  if (!settings_status.ok()) log::Warning({settings_status.text()});

  app::Options options;
  std::string message;
  std::vector<std::string> args(argv + 1, argv + argc);
  switch (app::ParseCommandLine(argv[0], args, &options, &message)) {
    case app::ParseOutcome::kHelp:
      std::fputs(message.c_str(), stderr);
      return 0;
    case app::ParseOutcome::kError:
      std::fputs(message.c_str(), stderr);
      return 2;
    case app::ParseOutcome::kRun:
      break;
  }

  // Before any listener: the HTTPS connection cap is taken from this limit.
  base::Status limit_status = platform::RaiseDescriptorLimit();
  if (!limit_status.ok()) log::Warning({limit_status.text()});

  hosts::UpdateHostsFile();
  config::InitConfig(HALVANE_VERSION);
  if (!options.disable_update_check) {
    // The check's outcome is logged and reported by itself; nobody waits for it.
    std::thread([] { static_cast<void>(update::checkForUpdate()); }).detach();
  }

  std::thread(app::Start).detach();

  systray::Run(*tray, HALVANE_VERSION, platform::ExitProcess);
  return 0;
}
