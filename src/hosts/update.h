#pragma once

#include <string>
#include <utility>
#include <vector>

#include "config/services.h"

namespace halvane::hosts {

// Host name -> address.
using HostTable = std::vector<std::pair<std::string, std::string>>;

// The names that must resolve to this workstation: the local alias host and
// the Irisplus host, each to "127.0.0.1".
HostTable LocalHostTable(const config::Settings& settings);

// The host names that must resolve to this workstation (the local alias host
// and the Irisplus host, each to "127.0.0.1") and the hosts file that says so.
class LocalHostNames {
 public:
  explicit LocalHostNames(const config::Services& services);

  // Makes the hosts file (platform::HostsFilePath) map every name to its
  // address: adds what is missing and writes the file back as a whole, never
  // part of it. Logs what it added, or a warning when the file cannot be
  // read, an entry cannot be added or the file cannot be written. Writes and
  // logs nothing when every entry is present. Never fails.
  void Update();

 private:
  log::Log& log_;
  HostTable table_;
};

}  // namespace halvane::hosts
