#include "websocket/relay_text.h"

#include <algorithm>
#include <cstdint>

namespace halvane::websocket {
namespace {

// Unicode's White_Space code points.
bool IsSpace(char32_t c) {
  switch (c) {
    case U'\t':
    case U'\n':
    case U'\v':
    case U'\f':
    case U'\r':
    case U' ':
    case 0x85:
    case 0xA0:
    case 0x1680:
    case 0x2028:
    case 0x2029:
    case 0x202F:
    case 0x205F:
    case 0x3000:
      return true;
    default:
      return c >= 0x2000 && c <= 0x200A;
  }
}

// Decodes the code point that starts at s[0]; its length in `size`. Returns
// a value above 0x10FFFF for bytes that are not a valid UTF-8 sequence.
char32_t Decode(std::string_view s, std::size_t* size) {
  constexpr char32_t kInvalid = 0x110000;
  const auto byte = [&](std::size_t i) { return static_cast<uint8_t>(s[i]); };
  const uint8_t b0 = byte(0);
  std::size_t n;
  char32_t c;
  if (b0 < 0x80) {
    *size = 1;
    return b0;
  }
  if ((b0 & 0xE0) == 0xC0) {
    n = 2;
    c = b0 & 0x1F;
  } else if ((b0 & 0xF0) == 0xE0) {
    n = 3;
    c = b0 & 0x0F;
  } else if ((b0 & 0xF8) == 0xF0) {
    n = 4;
    c = b0 & 0x07;
  } else
    return kInvalid;
  if (s.size() < n) return kInvalid;
  for (std::size_t i = 1; i < n; ++i) {
    if ((byte(i) & 0xC0) != 0x80) return kInvalid;
    c = (c << 6) | (byte(i) & 0x3F);
  }
  static constexpr char32_t kSmallest[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < kSmallest[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return kInvalid;
  *size = n;
  return c;
}

}  // namespace

std::string RelayText(std::string_view message) {
  // A line feed is white space itself, so trimming first and replacing the
  // inner ones afterwards gives the same text.
  std::size_t begin = 0;
  std::size_t end = message.size();
  while (begin < end) {
    std::size_t size = 0;
    const char32_t c = Decode(message.substr(begin, end - begin), &size);
    if (!IsSpace(c)) break;
    begin += size;
  }
  while (end > begin) {
    // The last code point starts at most three continuation bytes back.
    std::size_t start = end - 1;
    while (start > begin && end - start < 4 && (static_cast<uint8_t>(message[start]) & 0xC0) == 0x80) --start;
    std::size_t size = 0;
    const char32_t c = Decode(message.substr(start, end - start), &size);
    if (!IsSpace(c) || start + size != end) break;
    end = start;
  }
  std::string out(message.substr(begin, end - begin));
  std::replace(out.begin(), out.end(), '\n', ' ');
  return out;
}

}  // namespace halvane::websocket
