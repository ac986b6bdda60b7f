#pragma once

#include <string>

#include "config/services.h"
#include "crs_transfer/crs_transfer_set.h"

namespace halvane::crs_transfer {

// A file's path taken apart: the directory part runs up to and including the
// last path separator (empty without one), the name is the rest.
struct FilePath {
  std::string directory;
  std::string name;
};
FilePath SplitFilePath(const std::string& path);

// Hands one file over: finds the configured directory it lies in (the last
// record of the set in force whose directory equals the file's directory
// part), uploads it with the set's agent id and that directory's type, and
// once the archive has accepted it moves it into "processed" beside it,
// replacing a file of the same name there. A file without a typed matching
// directory, without an agent id or whose upload fails stays where it is;
// each outcome is logged, failures of the move are also reported.
void HandleFile(const config::Services& services, const PublishedCrsTransferSet& published,
                const std::string& path);

}  // namespace halvane::crs_transfer
