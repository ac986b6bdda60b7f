#pragma once

#include <cstdint>
#include <vector>

namespace halvane::systray {

// The program's icon: one 16 x 16 image with 32 bits per pixel, in ICO form.
const std::vector<uint8_t>& Icon();

}  // namespace halvane::systray
