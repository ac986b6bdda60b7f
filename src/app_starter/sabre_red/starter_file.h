#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "base/status.h"
#include "config/services.h"

namespace halvane::sabre_red {

// The workspace "<home>/Halvane", worked out anew at each call. Without a
// home directory it is relative to the working directory.
std::string WorkspacePath(report::Reporter& reporter);

// The MD5 digest of the whole file as 32 lower-case hexadecimal digits.
base::Status FileDigest(const std::string& path, std::string* hex);

// Names for downloads beside the starter that no other start of this or
// another process picks: a random salt of this maker and a running count.
class DownloadNames {
 public:
  DownloadNames();
  std::string Next(const std::string& starter);

 private:
  const uint64_t salt_;
  std::atomic<uint64_t> count_{0};
};

// True when the starter at `starter` must be downloaded: it cannot be read,
// the published checksum cannot be fetched, or the checksum is not exactly
// its digest. Logs the first two reasons.
bool UpdateRequired(const config::Services& services, const std::string& starter);

// Downloads the starter into a new file beside `starter` (never `starter`
// itself, which a running start may be executing) and names it in
// `downloaded`. On error nothing is left behind.
base::Status Install(const config::Services& services, DownloadNames& names, const std::string& starter,
                     std::string* downloaded);

// Ok when the file's digest equals the published checksum exactly; the error
// says which of the two could not be obtained or that they differ.
base::Status CheckAgainstChecksum(const config::Services& services, const std::string& path);

// Gives a checked download the owner's execute permission and renames it
// over `starter` in one step, so a start never sees a partial starter.
base::Status PutInPlace(const std::string& downloaded, const std::string& starter);

}  // namespace halvane::sabre_red
