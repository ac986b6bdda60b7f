/*
 * Takes the hosts file's path from HOSTS_PATH, with references to variables expanded, or the fixed
 * system path when it is unset or empty.
 */
#include "platform/hosts_location.h"

#include "platform/environment.h"

namespace halvane::platform {

std::string HostsFilePath() {
  std::string configured = GetEnvOrEmpty("HOSTS_PATH");
  if (!configured.empty()) return ExpandEnv(configured);
  return "/etc/hosts";
}

}  // namespace halvane::platform
