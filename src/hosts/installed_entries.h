#pragma once

#include <string>
#include <vector>

#include "base/status.h"
#include "hosts/local_host_names.h"

namespace halvane::hosts {

// The hosts entries that an installation adds and its removal takes back. A
// record file lists what the installation added, one "<address> <name>" a
// line, so that the removal takes only those and never a name that was in
// the hosts file before.

// Adds the entries of `table` missing from the hosts file at `hosts_path`
// and records them at `record_path` (its folder made when missing) besides
// those recorded earlier; `added` gets the names added now. The record is
// written before the hosts file; when the hosts file cannot be written the
// record is put back as it was. Fails when either file cannot be read or
// written, or an entry cannot be added.
base::Status AddRecordedEntries(const HostTable& table, const std::string& hosts_path,
                                const std::string& record_path, std::vector<std::string>* added);

// Takes the recorded entries off the hosts file and then removes the record;
// `removed` gets the names taken off. Without a record nothing is removed and
// nothing fails. On failure the record stays, so that a later removal can
// finish the work.
base::Status RemoveRecordedEntries(const std::string& hosts_path, const std::string& record_path,
                                   std::vector<std::string>* removed);

}  // namespace halvane::hosts
