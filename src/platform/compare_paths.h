#pragma once

#include <string>

namespace halvane::platform {

// The path with every platform separator removed from its start and its end
// ("\" on Windows, "/" on POSIX); nothing else changes.
std::string SanitizePathName(const std::string& path);

// Whether the sanitized forms of both paths are equal byte for byte: letter
// case and the kind of separator inside them make a difference.
bool PathsEqual(const std::string& a, const std::string& b);

}  // namespace halvane::platform
