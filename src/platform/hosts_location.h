#pragma once

#include <string>

namespace halvane::platform {

// The hosts file: the value of "HOSTS_PATH" with environment references
// expanded when it is set and not empty, else the system's own file
// ("/etc/hosts" on POSIX).
std::string HostsFilePath();

}  // namespace halvane::platform
