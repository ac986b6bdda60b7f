#pragma once

#include <string>
#include <string_view>

#include "base/status.h"

namespace halvane::platform {

// Tells whether the process may write the existing file at `path`. A file
// without any write permission bit counts as read-only even for a privileged
// process, which passes every other permission check: that is how a
// read-only file behaves for an administrator on Windows. Errors read
// "open <path>: <reason>", e.g. "open /etc/hosts: Permission denied".
base::Status CheckWritable(const std::string& path);

// Replaces the content of the existing file at `path` as a whole. Refuses a
// file that CheckWritable refuses. Otherwise writes a temporary file in the
// same directory (the target's, when `path` is a symbolic link), flushes it
// to disk, gives it the permission bits and, where allowed, the owner of the
// file, and renames it over the file. On any failure the file keeps its old
// content and the temporary file is removed.
base::Status ReplaceFileContent(const std::string& path, std::string_view content);

// Creates `path`, or truncates it when it exists, writes `content`, flushes
// it to disk and closes it. The file gets the permission bits of the
// existing file `mode_source` plus the owner's execute permission. On
// failure `path` may hold part of the content; the caller removes it.
base::Status WriteExecutableFile(const std::string& path, std::string_view content,
                                 const std::string& mode_source);

}  // namespace halvane::platform
