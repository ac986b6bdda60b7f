/*
 * Builds small icon files in memory and checks which image ChooseIcoImage picks and which files it
 * refuses. Ico writes a header and directory from Entry values, and the tables of both tests feed
 * its result to the function. The image bytes are mere padding, since the choice rests on the
 * directory alone.
 */
#include "platform/ico_image.h"

#include <gtest/gtest.h>

#include <string>

namespace halvane::platform {
namespace {

struct Entry {
  int width;  // 256 is stored as 0
  int bits;
  uint32_t size;
  uint32_t offset;
};

std::vector<uint8_t> Ico(const std::vector<Entry>& entries, size_t total) {
  std::vector<uint8_t> ico = {0, 0, 1, 0, static_cast<uint8_t>(entries.size()), 0};
  auto put = [&](uint32_t value, int width) {
    for (int i = 0; i < width; ++i) ico.push_back(static_cast<uint8_t>(value >> (8 * i)));
  };
  for (const Entry& e : entries) {
    // Width and height get the same value, so the images are square; masking turns 256 into the
    // stored 0.
    put(e.width & 0xff, 1);
    put(e.width & 0xff, 1);
    put(0, 2);
    put(1, 2);
    put(e.bits, 2);
    put(e.size, 4);
    put(e.offset, 4);
  }
  // Zeros fill the file up to `total`, which decides whether an entry's offset and size fit.
  ico.resize(total);
  return ico;
}

TEST(IcoImageTest, ChoosesTheNearestLargerRicherImage) {
  // For 200 pixels the widths 256 and 48 are 56 and 152 away, so the first wins; for 20 they are
  // 236 and 28 away, so the second does.
  const struct {
    std::vector<Entry> entries;
    int pixels;
    int want_index;
  } kCases[] = {
      {{{16, 32, 10, 100}}, 16, 0},
      {{{32, 32, 10, 100}, {16, 32, 10, 200}, {48, 32, 10, 300}}, 16, 1},
      {{{16, 8, 10, 100}, {16, 32, 10, 200}}, 16, 1},     // more colours
      {{{16, 32, 10, 100}, {24, 32, 10, 200}}, 20, 1},    // equally near: the larger
      {{{256, 32, 10, 100}, {48, 32, 10, 200}}, 200, 0},  // 0 stands for 256
      {{{256, 32, 10, 100}, {48, 32, 10, 200}}, 20, 1},
  };
  for (const auto& c : kCases) {
    auto image = ChooseIcoImage(Ico(c.entries, 400), c.pixels);
    ASSERT_TRUE(image) << c.pixels;
    const Entry& want = c.entries[static_cast<size_t>(c.want_index)];
    EXPECT_EQ(want.offset, image->offset) << c.pixels;
    EXPECT_EQ(want.size, image->size);
    EXPECT_EQ(want.width, image->width);
    EXPECT_EQ(want.width, image->height);
  }
}

TEST(IcoImageTest, RefusesWhatIsNoIconOrPointsOutside) {
  std::vector<uint8_t> cursor = Ico({{16, 32, 10, 100}}, 400);
  // Byte 2 is the low byte of the type: 1 marks an icon, 2 a cursor.
  cursor[2] = 2;
  std::vector<uint8_t> cut_directory = Ico({{16, 32, 10, 100}, {32, 32, 10, 200}}, 400);
  // Two entries need 6 + 2 * 16 = 38 bytes.
  cut_directory.resize(20);
  const struct {
    std::string name;
    std::vector<uint8_t> ico;
  } kCases[] = {
      {"empty", {}},
      {"cursor", cursor},
      {"no images", Ico({}, 6)},
      {"directory cut short", cut_directory},
      {"image beyond the end", Ico({{16, 32, 10, 395}}, 400)},
      {"huge offset", Ico({{16, 32, 10, 0xffffffff}}, 400)},
      {"empty image", Ico({{16, 32, 0, 100}}, 400)},
  };
  for (const auto& c : kCases) EXPECT_FALSE(ChooseIcoImage(c.ico, 16)) << c.name;
}

}  // namespace
}  // namespace halvane::platform
