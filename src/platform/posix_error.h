#pragma once

#include <cstring>
#include <string>

#include "base/status.h"

namespace halvane::platform {

// Turns an errno value into our error value: "<context>: <strerror>" with base::Code::kIo.
inline base::Status PosixError(const std::string& context, int error_number) {
  return base::Status::Error(base::Code::kIo, context + ": " + std::strerror(error_number));
}

}  // namespace halvane::platform
