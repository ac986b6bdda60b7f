#pragma once

#include <string>

namespace halvane::support {

// The path of the small PE image the build made from tests/pe_fixtures/
// `name`.rc; a name ending in "-pe32" is a 32-bit image, "-pe64" a 64-bit one.
std::string PeFixture(const std::string& name);

// Copies that image to `path`; false when it is missing or the copy fails.
bool CopyPeFixture(const std::string& name, const std::string& path);

}  // namespace halvane::support
