#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <string_view>

namespace halvane::bistro {

// Makes error texts that carry their identifier: the text, a NUL byte, 16
// control characters and a NUL byte. The control characters hold a running
// number of this maker, four bits each (most significant first, each nibble
// plus 1, so none is NUL); each call takes the next number. The program owns
// one maker, so numbers run across the whole process.
class StructuredErrors {
 public:
  std::string Make(std::string_view text);

 private:
  std::atomic<uint64_t> last_number_{0};
};

}  // namespace halvane::bistro
