#pragma once

#include <string>
#include <vector>

namespace halvane::platform {

// One argument as the Microsoft C runtime and CommandLineToArgvW read it
// back whole: unchanged when it has no blank, tab, line break or quote and
// is not empty; otherwise in quotes, with each quote escaped and the
// backslashes before a quote (or the closing quote) doubled.
std::string QuoteArgument(const std::string& arg);

// The command line that a Windows program splits into `program` and
// exactly `args`. The program name comes first, in quotes without escapes,
// which is how its first word is read.
std::string BuildCommandLine(const std::string& program, const std::vector<std::string>& args);

}  // namespace halvane::platform
