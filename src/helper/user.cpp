/*
 * Looks up the user's home directory; a failure is reported and yields an empty string.
 */
#include "helper/user.h"

#include "logger/error_report.h"
#include "platform/user_dirs.h"

namespace helper {

std::string HomeDir() {
  std::string dir;
  Status s = platform::UserHomeDir(&dir);
  if (!s.ok()) {
    report::CaptureError(s);
    return "";
  }
  return dir;
}

}  // namespace helper
