/*
 * Compares paths purely as text after trimming their outer separators; the file system is not
 * consulted.
 */
#include "platform/compare_paths.h"

#include "platform/environment.h"

namespace halvane::platform {

std::string SanitizePathName(const std::string& path) {
  const char separator = platform::PathSeparator();
  size_t first = path.find_first_not_of(separator);
  // An empty path or separators alone end here; substr would throw on npos.
  if (first == std::string::npos) return "";
  size_t last = path.find_last_not_of(separator);
  return path.substr(first, last - first + 1);
}

bool PathsEqual(const std::string& a, const std::string& b) { return SanitizePathName(a) == SanitizePathName(b); }

}  // namespace halvane::platform
