#pragma once

#include <ctime>

namespace platform {

// The broken-down local time of a moment.
std::tm LocalTime(std::time_t moment);

}  // namespace platform
