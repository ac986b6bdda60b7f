#pragma once

#include <string>

#include "base/status.h"

namespace halvane::sabre_red {

// The workspace "<home>/Halvane", worked out anew at each call. Without a
// home directory it is relative to the working directory.
std::string workspacePath();

// The MD5 digest of the whole file as 32 lower-case hexadecimal digits.
base::Status fileDigest(const std::string& path, std::string* hex);

// True when the starter at `starter` must be downloaded: it cannot be read,
// the published checksum cannot be fetched, or the checksum is not exactly
// its digest. Logs the first two reasons.
bool updateRequired(const std::string& starter);

// Downloads the starter into a new file beside `starter` (never `starter`
// itself, which a running start may be executing) and names it in
// `downloaded`. On error nothing is left behind.
base::Status install(const std::string& starter, std::string* downloaded);

// Ok when the file's digest equals the published checksum exactly; the error
// says which of the two could not be obtained or that they differ.
base::Status checkAgainstChecksum(const std::string& path);

// Gives a checked download the owner's execute permission and renames it
// over `starter` in one step, so a start never sees a partial starter.
base::Status putInPlace(const std::string& downloaded, const std::string& starter);

}  // namespace halvane::sabre_red
