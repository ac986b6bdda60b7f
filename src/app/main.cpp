// Entry point: parses the command line, builds the program and runs it.
#include <cstdio>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/command_line.h"
#include "app/hosts_command.h"
#include "app/update_service_mode.h"
#include "config/settings.h"
#include "platform/free_memory.h"
#include "platform/tray.h"

int main(int argc, char** argv) {
  namespace app = halvane::app;
  namespace config = halvane::config;
  namespace platform = halvane::platform;

  config::MachineSettings machine;
  halvane::base::Status machine_status = config::ReadMachineSettings(&machine);
  config::Settings settings;
  halvane::base::Status file_status = config::LoadSettings(config::SettingsFilePath(), machine, &settings);
  const std::vector<halvane::base::Status> settings_problems = {machine_status, file_status};

  app::Options options;
  std::string message;
  std::vector<std::string> args(argv + 1, argv + argc);
  app::ParseOutcome outcome = app::ParseCommandLine(argv[0], args, &options, &message);
  // The installer's hosts step runs alone: no tray, no log file, no listener.
  if (outcome == app::ParseOutcome::kRun && options.hosts_action != app::HostsAction::kNone) {
    for (const halvane::base::Status& problem : settings_problems) {
      if (!problem.ok()) std::fprintf(stderr, "%s\n", problem.text().c_str());
    }
    return app::RunHostsAction(options.hosts_action, settings);
  }
  // The machine's update service: no tray and no user's log either.
  if (outcome == app::ParseOutcome::kRun && options.update_service) {
    halvane::base::Status ran = app::RunUpdateService(settings, settings_problems);
    if (!ran.ok()) std::fprintf(stderr, "%s\n", ran.text().c_str());
    return ran.ok() ? 0 : 1;
  }

  // The tray comes first: the headless one blocks the close signals for every
  // task started after it.
  std::unique_ptr<platform::Tray> tray = platform::MakeTray();
  platform::IgnoreBrokenPipes();
  platform::ReturnLargeBlocksWhenFreed();
  // The log is opened, and emptied, before a wrong command line ends the process.
  app::App program(std::move(settings), settings_problems, *tray);
  switch (outcome) {
    case app::ParseOutcome::kHelp:
      std::fputs(message.c_str(), stderr);
      return 0;
    case app::ParseOutcome::kError:
      std::fputs(message.c_str(), stderr);
      return 2;
    case app::ParseOutcome::kRun:
      break;
  }
  program.Run(options);
  return 0;
}
