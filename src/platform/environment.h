#pragma once

#include <optional>
#include <string>

namespace halvane::platform {

// The value of an environment variable; nullopt when it is not set.
std::optional<std::string> GetEnv(const std::string& name);

// The value of an environment variable, or an empty text when it is not set.
std::string GetEnvOrEmpty(const std::string& name);

// Sets an environment variable of this process, or removes it for nullopt;
// programs started later inherit the change.
void SetEnv(const std::string& name, const std::optional<std::string>& value);

// Replaces references to environment variables ($NAME, ${NAME}; on Windows
// also %NAME%) by their values; unknown names become empty.
std::string ExpandEnv(const std::string& text);

// The platform's path separator: "/" on POSIX, "\\" on Windows.
char PathSeparator();

// Joins path pieces with the platform's separator; empty pieces add nothing.
std::string JoinPath(const std::string& a, const std::string& b);

}  // namespace halvane::platform
