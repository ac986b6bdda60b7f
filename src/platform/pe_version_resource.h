#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "base/status.h"

namespace halvane::platform {

// Reads `size` bytes at `offset` of an image into `out`; false when the image
// ends before.
using ReadAt = std::function<bool(uint64_t offset, uint32_t size, char* out)>;

// Where the version resource of a PE image (32 or 64 bit) lies in the file:
// the first entry of type RT_VERSION, its first name and first language.
// Errors name what is missing or malformed; every offset is checked against
// the image, so a damaged file fails instead of reading out of bounds.
struct ResourceLocation {
  uint64_t offset = 0;
  uint32_t size = 0;
};
base::Status FindVersionResource(const ReadAt& read, ResourceLocation* location);

// The fixed file information of a VS_VERSIONINFO block; false when the block
// is too short, has no value or the value lacks its signature.
struct FixedFileInfo;
bool ParseFixedFileInfo(const std::string& block, FixedFileInfo* info);

}  // namespace halvane::platform
