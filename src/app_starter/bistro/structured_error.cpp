#include "app_starter/bistro/structured_error.h"

#include <atomic>
#include <cstdint>

namespace halvane::bistro {

namespace {
std::atomic<uint64_t> last_error_number{0};
}  // namespace

std::string NewStructuredError(std::string_view text) {
  uint64_t number = ++last_error_number;
  std::string error(text);
  error += '\0';
  for (int shift = 60; shift >= 0; shift -= 4) error += static_cast<char>(((number >> shift) & 0xF) + 1);
  error += '\0';
  return error;
}

}  // namespace halvane::bistro
