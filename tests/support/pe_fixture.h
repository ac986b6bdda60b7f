#pragma once

#include <string>

namespace halvane::support {

// Builds a small PE image at `path` from resource-script text `rc` with the
// mingw-w64 resource compiler and linker: a 32-bit image with `pe32` set,
// else a 64-bit one. Returns false (and the tool's complaint on stderr) when
// the tools are missing or fail.
bool MakePeFile(const std::string& path, const std::string& rc, bool pe32);

// The resource script of a version resource with these file and product
// versions, each "a,b,c,d".
std::string VersionResourceScript(const std::string& file_version, const std::string& product_version);

}  // namespace halvane::support
