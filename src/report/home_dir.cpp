#include "report/home_dir.h"

#include "platform/user_dirs.h"

namespace halvane::report {

std::string HomeDir(Reporter& reporter) {
  std::string dir;
  base::Status s = platform::UserHomeDir(&dir);
  if (!s.ok()) {
    reporter.CaptureError(s);
    return "";
  }
  return dir;
}

}  // namespace halvane::report
