#include "systray/icon.h"

namespace halvane::systray {

namespace {

void Put16(std::vector<uint8_t>& out, uint16_t v) {
  out.push_back(v & 0xff);
  out.push_back(v >> 8);
}

void Put32(std::vector<uint8_t>& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out.push_back((v >> (8 * i)) & 0xff);
}

// A blue disc with a white bar, drawn once.
std::vector<uint8_t> DrawIcon() {
  constexpr int kSize = 16;
  constexpr uint32_t kImageBytes = 40 + kSize * kSize * 4 + kSize * 4;
  std::vector<uint8_t> ico;
  Put16(ico, 0);  // reserved
  Put16(ico, 1);  // type: icon
  Put16(ico, 1);  // one image
  ico.push_back(kSize);
  ico.push_back(kSize);
  ico.push_back(0);  // no palette
  ico.push_back(0);
  Put16(ico, 1);   // planes
  Put16(ico, 32);  // bits per pixel
  Put32(ico, kImageBytes);
  Put32(ico, 22);  // offset of the image
  Put32(ico, 40);  // BITMAPINFOHEADER
  Put32(ico, kSize);
  Put32(ico, kSize * 2);  // colour and mask rows
  Put16(ico, 1);
  Put16(ico, 32);
  Put32(ico, 0);
  Put32(ico, kSize * kSize * 4);
  Put32(ico, 0);
  Put32(ico, 0);
  Put32(ico, 0);
  Put32(ico, 0);
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      int dx = 2 * x - 15, dy = 2 * y - 15;
      bool inside = dx * dx + dy * dy <= 15 * 15;
      bool bar = inside && x >= 4 && x <= 11 && y >= 7 && y <= 8;
      uint8_t b = bar ? 255 : 200, g = bar ? 255 : 110, r = bar ? 255 : 30;
      ico.push_back(b);
      ico.push_back(g);
      ico.push_back(r);
      ico.push_back(inside ? 255 : 0);
    }
  }
  for (int i = 0; i < kSize * 4; ++i) ico.push_back(0);  // AND mask: alpha decides
  return ico;
}

}  // namespace

const std::vector<uint8_t>& Icon() {
  static const std::vector<uint8_t> kIcon = DrawIcon();
  return kIcon;
}

}  // namespace halvane::systray
