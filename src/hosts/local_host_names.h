#pragma once

#include <string>
#include <utility>
#include <vector>

#include "base/shared_record.h"
#include "config/services.h"

namespace halvane::hosts {

// Host name -> address.
using HostTable = std::vector<std::pair<std::string, std::string>>;

// The names that must resolve to this workstation: the local alias host and
// the Irisplus host, each to "127.0.0.1".
HostTable LocalHostTable(const config::Settings& settings);

// "a, b": host names as lines and messages list them.
std::string JoinNames(const std::vector<std::string>& names);

// One host name the workstation needs, and whether the hosts file maps it.
struct HostsEntry {
  std::string name;
  std::string address;
  bool present = false;
};

// The hosts file as the workstation has it now.
struct HostsStatus {
  std::string path;
  std::vector<HostsEntry> entries;
  // Why the file cannot be read now, or else why the last Update failed;
  // empty when neither.
  std::string problem;
};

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

  // Reads the hosts file now, writing nothing, and tells which entries it has.
  HostsStatus Status() const;

 private:
  // Logs the warning and keeps it for Status.
  void Warn(const std::string& what, const base::Status& status);

  log::Log& log_;
  base::SharedRecord<std::string> update_problem_;
  HostTable table_;
};

}  // namespace halvane::hosts
