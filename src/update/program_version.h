#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <string>
#include <string_view>

#include "base/status.h"

namespace halvane::update {

// A file version as a version resource holds it: major, minor, build, revision.
struct FileVersion {
  std::array<uint16_t, 4> parts{};

  auto operator<=>(const FileVersion&) const = default;
  // "1.26.0.0"
  std::string Text() const;
};

// Reads "1", "1.26" or up to four dotted numbers; missing ones are 0.
bool ParseVersion(std::string_view text, FileVersion* version);

// The file version of the PE image `image`, from its version resource; an
// error when it is no PE image or has none.
base::Status ImageVersion(std::string_view image, FileVersion* version);

// The running program's version: its file's version resource, or
// `configured` where the file has none (the POSIX build).
base::Status OwnVersion(const std::string& configured, FileVersion* version);

}  // namespace halvane::update
