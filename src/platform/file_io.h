#pragma once

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/status.h"

namespace halvane::platform {

// Every path is UTF-8; on Windows "\" and "/" both separate. Errors carry
// base::Code::kIo and read "<operation> <path>: <reason>", e.g.
// "open /x/y: No such file or directory" (on Windows the system's message).

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using File = std::unique_ptr<std::FILE, FileCloser>;

// Opens `path` with an fopen mode ("rb", "wb", "wbx", "w+"); child processes
// do not inherit the handle. On Windows the file is always binary, and others
// may rename or remove it while it is open, as on POSIX.
base::Status OpenFile(const std::string& path, const char* mode, File* file);

// Reads the whole file at `path` into `content`.
base::Status ReadFile(const std::string& path, std::string* content);

// Moves `from` to `to`, replacing a file there ("rename <from> to <to>: <reason>").
base::Status RenameFile(const std::string& from, const std::string& to);

// Removes the file at `path`; a missing file is no error.
base::Status RemoveFile(const std::string& path);

// Creates the directory `path` for its owner and readable by all (rwxr-xr-x
// within the umask); an existing directory is no error. `created` (may be
// null) tells whether it was made now.
base::Status CreateDirectory(const std::string& path, bool* created = nullptr);

// Creates `path` and every missing directory above it.
base::Status CreateDirectories(const std::string& path);

// The names of the entries of `directory` that are not directories, sorted.
base::Status ListFiles(const std::string& directory, std::vector<std::string>* names);

}  // namespace halvane::platform
