/*
 * Picks one image from an icon's directory without decoding a picture. ChooseIcoImage checks the
 * header, then walks the entries, ranks each by width and colour depth, and keeps the best. An
 * entry that points outside the file rejects the whole icon, even if a better image was already
 * found.
 */
#include "platform/ico_image.h"

#include <cstdlib>
#include <tuple>

namespace halvane::platform {

namespace {

constexpr size_t kHeaderSize = 6;
constexpr size_t kEntrySize = 16;

uint32_t Read(const std::vector<uint8_t>& bytes, size_t at, int width) {
  uint32_t value = 0;
  // Little-endian: starting at the highest byte, 2C 01 gives 1, then 256 + 44 = 300.
  for (int i = width - 1; i >= 0; --i) value = (value << 8) | bytes[at + static_cast<size_t>(i)];
  return value;
}

}  // namespace

std::optional<IcoImage> ChooseIcoImage(const std::vector<uint8_t>& ico, int pixels) {
  if (ico.size() < kHeaderSize || Read(ico, 0, 2) != 0 || Read(ico, 2, 2) != 1) return std::nullopt;
  size_t count = Read(ico, 4, 2);
  if (count == 0 || ico.size() < kHeaderSize + count * kEntrySize) return std::nullopt;
  std::optional<IcoImage> best;
  std::tuple<int, bool, uint32_t> best_rank;
  for (size_t i = 0; i < count; ++i) {
    size_t entry = kHeaderSize + i * kEntrySize;
    IcoImage image;
    // A stored 0 means 256 pixels, which a byte cannot hold.
    image.width = ico[entry] == 0 ? 256 : ico[entry];
    image.height = ico[entry + 1] == 0 ? 256 : ico[entry + 1];
    uint32_t bits = Read(ico, entry + 6, 2);
    image.size = Read(ico, entry + 8, 4);
    image.offset = Read(ico, entry + 12, 4);
    // Subtracting from the file size, once the offset is known to fit, avoids an overflowing sum.
    if (image.size == 0 || image.offset > ico.size() || image.size > ico.size() - image.offset)
      return std::nullopt;
    // Lower ranks first: nearest width, then larger, then more colours.
    std::tuple<int, bool, uint32_t> rank{std::abs(image.width - pixels), image.width < pixels, ~bits};
    // Strictly lower, so of equal ranks the earlier entry stays.
    if (!best || rank < best_rank) {
      best = image;
      best_rank = rank;
    }
  }
  return best;
}

}  // namespace halvane::platform
