#include "platform/hosts_location.h"

#include <algorithm>

#include "platform/environment.h"

namespace halvane::platform {

std::string HostsFilePath() {
  std::string path = GetEnvOrEmpty("HOSTS_PATH");
  if (path.empty()) path = "${SystemRoot}/System32/drivers/etc/hosts";
  // Separators first, then the references: a variable's value is taken as it is.
  std::replace(path.begin(), path.end(), '/', '\\');
  return ExpandEnv(path);
}

}  // namespace halvane::platform
