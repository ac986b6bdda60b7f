#pragma once

#include <string>

#include "base/status.h"

namespace halvane::platform {

// What the file system says about a path.
enum class PathState {
  kExists,
  kMissing,     // the path, or a directory on it, does not exist
  kUnreadable,  // the status cannot be read for another reason (permissions, ...)
};

// Asks the file system for the status of a path, following links.
PathState StatPath(const std::string& path);

// Reads whether `path` (links followed) is a directory; errors read
// "stat <path>: <reason>", e.g. for an entry that is gone already.
base::Status StatIsDirectory(const std::string& path, bool* is_directory);

// Lets the file's owner execute it (a downloaded program). Nothing to do
// where the file system has no such permission.
base::Status MakeOwnerExecutable(const std::string& path);

// Lets everybody read and write the file (the log, shared by the users of a
// workstation). Nothing to do where the file system has no such permission.
base::Status MakeWritableByAll(const std::string& path);

// Makes the file read-only: no write permission bit for anybody on POSIX,
// the read-only attribute on Windows.
base::Status MakeReadOnly(const std::string& path);

// Whether files carry POSIX permission bits (owner, group, others; the
// execute bit). Windows has attributes and ACLs instead.
bool HasPermissionBits();

}  // namespace halvane::platform
