#pragma once

#include <cstring>
#include <string>

#include "base/status.h"

namespace halvane::platform {

// Turns an errno value into our error value: "<context>: <strerror>".
inline base::Status PosixError(const std::string& context, int error_number) {
  return base::Status::Error(base::Code::kOs, context + ": " + std::strerror(error_number));
}

}  // namespace halvane::platform
