#pragma once

#include <cstdint>
#include <string>

#include "base/status.h"

namespace halvane::platform {

// The version words of a version resource's fixed file information.
struct FixedFileInfo {
  uint32_t file_version_ms = 0;
  uint32_t file_version_ls = 0;
  uint32_t product_version_ms = 0;
  uint32_t product_version_ls = 0;
};

// The three steps of reading an executable's version, as the system offers
// them. On POSIX the file is read as a PE image by our own reader; Windows
// has the system's own calls of the same names.

// Size in bytes of the file's version resource; 0 when the file is missing,
// cannot be read, is no PE image or has no version resource.
uint32_t FileVersionInfoSize(const std::string& path);

// Reads the file's version resource, at most `size` bytes, into `data`.
base::Status ReadFileVersionInfo(const std::string& path, uint32_t size, std::string* data);

// The fixed file information of the root block "\" of a version resource;
// false when the resource has none or it is malformed.
bool QueryRootBlock(const std::string& data, FixedFileInfo* info);

}  // namespace halvane::platform
