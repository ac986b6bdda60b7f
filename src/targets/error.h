#pragma once

#include "base/status.h"

namespace halvane::targets {

// Why a transfer target did not take the data: the failure, and the HTTP
// status "/handle" answers with for it.
struct Error {
  base::Status status;
  int http_code = 0;
};

}  // namespace halvane::targets
