#pragma once

#include <string>

namespace halvane::platform {

// The hosts file: the value of "HOSTS_PATH" with environment references
// expanded when it is set and not empty, else the system's own file
// ("/etc/hosts" on POSIX). On Windows the system's file is
// "${SystemRoot}\System32\drivers\etc\hosts", and in either path every "/"
// becomes "\" before the references are expanded.
std::string HostsFilePath();

}  // namespace halvane::platform
