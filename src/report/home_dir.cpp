#include "report/home_dir.h"

#include "report/error_report.h"
#include "platform/user_dirs.h"

namespace halvane::report {

std::string HomeDir() {
  std::string dir;
  base::Status s = platform::UserHomeDir(&dir);
  if (!s.ok()) {
    report::CaptureError(s);
    return "";
  }
  return dir;
}

}  // namespace halvane::report
