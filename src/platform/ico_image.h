#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

namespace halvane::platform {

// One image of an .ico file: where its bytes lie (a bitmap or PNG, as the
// system's icon loader takes them) and its size in pixels.
struct IcoImage {
  size_t offset = 0;
  size_t size = 0;
  int width = 0;
  int height = 0;
};

// The image whose width is nearest `pixels`, the larger one and then the one
// with more colours on a tie; nullopt when the file is no icon or an image
// lies outside it.
std::optional<IcoImage> ChooseIcoImage(const std::vector<uint8_t>& ico, int pixels);

}  // namespace halvane::platform
