/*
 * Appends an atomically counted number to an error text, one nibble per byte.
 */
#include "app_starter/bistro/structured_error.h"

namespace halvane::bistro {

std::string StructuredErrors::Make(std::string_view text) {
  uint64_t number = ++last_number_;
  std::string error(text);
  error += '\0';
  // Number 0x1A becomes fourteen bytes 0x01, then 0x02 and 0x0B.
  for (int shift = 60; shift >= 0; shift -= 4) error += static_cast<char>(((number >> shift) & 0xF) + 1);
  error += '\0';
  return error;
}

}  // namespace halvane::bistro
