#pragma once

#include <string>
#include <string_view>

#include "base/status.h"

namespace halvane::platform {

// Tells whether the process may write the existing file at `path`. A file
// without any write permission bit counts as read-only even for a privileged
// process, which passes every other permission check: that is how a
// read-only file behaves for an administrator on Windows, where the
// read-only attribute or a refused opening for writing makes it so. Errors read
// "open <path>: <reason>", e.g. "open /etc/hosts: Permission denied".
base::Status CheckWritable(const std::string& path);

// Tells whether the process may create files in the folder `dir`, by the
// same rule as CheckWritable on POSIX and by creating (and at once dropping)
// a file there on Windows, where only the folder's ACL decides. Errors read
// "create in <dir>: <reason>".
base::Status CheckFolderWritable(const std::string& dir);

// Writes `content` to the file at `path` as a whole: a reader sees the old
// content or the new one, never a mix. An existing file must pass
// CheckWritable and keeps its permission bits and, where allowed, its owner;
// a new file is readable by all and writable by its owner. The content goes
// to a temporary file in the same directory (the target's, when `path` is a
// symbolic link), flushed to disk and renamed over the file (on Windows
// ReplaceFileW, which also keeps the file's ACL and attributes). On any failure
// the file keeps its old content and the temporary file is removed. A missing
// folder reads "open <path>: No such file or directory".
base::Status WriteFileAtomically(const std::string& path, std::string_view content);

// Creates `path`, or truncates it when it exists, writes `content`, flushes
// it to disk and closes it. The file gets the permission bits of the
// existing file `mode_source` plus the owner's execute permission (Windows
// has no such bits: `mode_source` must exist, nothing is copied). On
// failure `path` may hold part of the content; the caller removes it.
base::Status WriteExecutableFile(const std::string& path, std::string_view content,
                                 const std::string& mode_source);

}  // namespace halvane::platform
