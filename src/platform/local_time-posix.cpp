/*
 * Breaks a moment down with localtime_r, which uses no shared static result.
 */
#include "platform/local_time.h"

namespace platform {

std::tm LocalTime(std::time_t moment) {
  std::tm local{};
  localtime_r(&moment, &local);
  return local;
}

}  // namespace platform
