#pragma once

#include <cstring>
#include <string>

#include "base/status.h"

namespace halvane::platform {

// Turns an errno value into our error value: "<context>: <strerror>".
inline base::Status PosixError(const std::string& context, int error_number) {
  return base::Status::Error(base::Code::kOs, context + ": " + std::strerror(error_number));
}

// The same for a failed file operation: "<context>: <strerror>" with base::Code::kIo.
inline base::Status IoError(const std::string& context, int error_number) {
  return base::Status::Error(base::Code::kIo, context + ": " + std::strerror(error_number));
}

}  // namespace halvane::platform
