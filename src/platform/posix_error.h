#pragma once

#include <cstring>
#include <string>

#include "helper/status.h"

namespace platform {

// Turns an errno value into our error value: "<context>: <strerror>".
inline helper::Status PosixError(const std::string& context, int error_number) {
  return helper::Status::Error("os", context + ": " + std::strerror(error_number));
}

}  // namespace platform
