#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "base/status.h"
#include "platform/file_io.h"

namespace halvane::update {

// Renames `from` to `to`, replacing a file at `to` (tests put a failing one in).
using RenameFunction = std::function<base::Status(const std::string& from, const std::string& to)>;

// Puts `executable` in place of the program file `program`. Beside it, the
// new file is ".<name>.new" and the old one ".<name>.old", <name> being the
// program's file name. Writes the new file completely (the program's
// permissions plus the owner's execute permission), removes an earlier old
// file, moves the program aside to the old name, moves the new file to the
// program's name and removes the old file (hides it where it cannot be
// removed). When the new file cannot take the program's name, the program
// gets its own name back; the error is that of the move, and names the
// failed move back too. On failure the new file is removed.
base::Status ReplaceExecutable(const std::string& program, std::string_view executable,
                               const RenameFunction& rename = platform::RenameFile);

}  // namespace halvane::update
