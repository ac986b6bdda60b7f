// Entry point: wires the components together in the start-up order.
#include <thread>
#include <vector>

#include "config/config_sources.h"
#include "config/configuration.h"
#include "config/settings.h"
#include "helper/http_client.h"
#include "hosts/update.h"
#include "logger/error_report.h"
#include "logger/log.h"
#include "main/command_line.h"
#include "main/self_update.h"
#include "platform/descriptor_limit.h"
#include "platform/tray.h"
#include "server/http-server/registry.h"
#include "server/server.h"
#include "systray/systray.h"

int main(int argc, char** argv) {
  // The tray comes first: the headless one blocks the close signals for every
  // task started after it.
  std::unique_ptr<platform::Tray> tray = platform::NewTray();
  platform::IgnoreBrokenPipes();

  config::Settings settings;
  helper::Status settings_status = config::LoadSettings(config::SettingsFilePath(), &settings);
  config::InstallSettings(settings);

  config::InitIniPath();
  hosts::Init({settings.local_host, settings.irisplus_host});
  server::Init();
  http_server::InitTransfer(server::Handler());

  logger::Init();
  report::SetDsn(settings.error_dsn);
  helper::SetExtraCaFile(settings.ca_file);
  if (!settings_status.ok()) logger::Warning({settings_status.text()});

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
  helper::Status limit_status = platform::RaiseDescriptorLimit();
  if (!limit_status.ok()) logger::Warning({limit_status.text()});

  hosts::UpdateHostsFile();
  config::InitConfig(HALVANE_VERSION);
  if (!options.disable_update_check) {
    // The check's outcome is logged and reported by itself; nobody waits for it.
    std::thread([] { static_cast<void>(app::checkForUpdate()); }).detach();
  }

  std::thread(server::Start).detach();

  systray::Run(*tray, HALVANE_VERSION, platform::ExitProcess);
  return 0;
}
