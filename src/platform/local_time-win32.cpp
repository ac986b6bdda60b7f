/*
 * Breaks a moment down with localtime_s, whose result argument comes first.
 */
#include "platform/local_time.h"

namespace halvane::platform {

std::tm LocalTime(std::time_t moment) {
  std::tm local{};
  localtime_s(&local, &moment);
  return local;
}

}  // namespace halvane::platform
