#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "config/crs_transfer_set.h"

namespace halvane::crs_transfer {

// The records named by a paths value "type:directory|type:directory|...":
// each piece split at its first ":" (the directory may hold more of them),
// nothing trimmed, state "UNKNOWN". A piece without ":" names no record.
std::vector<std::shared_ptr<config::CrsTransferDirectory>> ParsePaths(const std::string& paths);

// Replaces the agent id and directory list as a whole and starts watching
// them: the earlier watching ends first, then the files already waiting are
// handed over in this task, and new files in an event task of their own.
// Set-ups run one at a time. Nothing fails: problems are logged and reported
// and show in the directories' states.
void Init(int32_t agent_id, const std::string& paths);

}  // namespace halvane::crs_transfer
