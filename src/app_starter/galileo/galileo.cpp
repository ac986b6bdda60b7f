#include "app_starter/galileo/galileo.h"

#include "platform/file_status.h"
#include "platform/process.h"

namespace halvane::galileo {

base::Status Start(const config::Services& services) {
  const config::Settings& settings = services.settings;
  log::Log& log = services.log;
  // Only a path known to be missing means "not installed"; any other doubt tries the program.
  if (platform::StatPath(settings.galileo_program) == platform::PathState::kMissing) {
    log.Info({"[GALILEO] installation required"});
    base::Status s = platform::OpenAddress("http://" + settings.website_host + "/galileo_installation");
    if (!s.ok()) log.Warning({"[GALILEO] unable to open installation page", s.text()});
    return s;
  }
  base::Status s = platform::RunProgram(settings.galileo_program, {});
  if (!s.ok()) log.Warning({"[GALILEO] unable to execute", s.text()});
  return s;
}

}  // namespace halvane::galileo
