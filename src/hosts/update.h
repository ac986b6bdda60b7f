#pragma once

#include <string>
#include <vector>

namespace halvane::hosts {

// Fills the table of host names that must resolve to this workstation:
// each name maps to "127.0.0.1". Called once at start, before UpdateHostsFile.
void Init(const std::vector<std::string>& host_names);

// Makes the hosts file (platform::HostsFilePath) map every name of the
// table to its address: adds what is missing and writes the file back as a
// whole, never part of it. Logs what it added, or a warning when the file
// cannot be read, an entry cannot be added or the file cannot be written.
// Writes and logs nothing when every entry is present. Never fails.
void UpdateHostsFile();

}  // namespace halvane::hosts
