#pragma once

#include <ctime>

namespace halvane::platform {

// The broken-down local time of a moment.
std::tm LocalTime(std::time_t moment);

}  // namespace halvane::platform
