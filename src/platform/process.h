#pragma once

#include <string>
#include <vector>

#include "base/status.h"

namespace halvane::platform {

// Runs `program` with exactly the arguments `args`, without a shell, and waits
// until it ends. A program name without a separator is looked up on PATH.
// Each argument reaches the program whole, blanks and empty texts included.
// Errors: "cannot start <program>: <reason>" when it cannot be started,
// "exit status <n>" for a status other than 0, "signal: <name>" when a
// signal ended it. On Windows the name is looked up on PATH with ".exe"
// added, and the arguments are quoted as the C runtime splits them.
base::Status RunProgram(const std::string& program, const std::vector<std::string>& args);

// Hands an address to the system's default handler for it and waits until the
// hand-over returns, not until the handling program ends. On POSIX the handler
// is "xdg-open" found on PATH; its failure is an error as in RunProgram. On
// Windows the shell's "open" verb: "cannot start <address>: <reason>".
base::Status OpenAddress(const std::string& address);

}  // namespace halvane::platform
