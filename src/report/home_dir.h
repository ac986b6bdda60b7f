#pragma once

#include <string>

#include "report/error_report.h"

namespace halvane::report {

// The home (profile) directory of the user the process runs as. On failure
// the error is reported and the result is empty, so that a path joined from
// it is relative to the working directory.
std::string HomeDir(Reporter& reporter);

}  // namespace halvane::report
