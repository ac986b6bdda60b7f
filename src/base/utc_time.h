#pragma once

#include <chrono>
#include <string>

namespace halvane::base {

// `time` in UTC to the second, as ISO 8601: "2026-12-18T11:30:44Z".
std::string FormatUtc(std::chrono::system_clock::time_point time);

}  // namespace halvane::base
