#pragma once

#include <string>

namespace halvane::platform {

// The common reasons a file operation fails with.
enum class FileProblem {
  kMissingFile,    // the folder exists, the file does not
  kMissingFolder,  // a folder on the path does not exist
  kAccessDenied,   // no permission, or a read-only file
  kIsADirectory,   // a directory where a file was to be written
};

// How this platform words the reason at the end of an error's text
// ("open <path>: <reason>"): "No such file or directory" on POSIX, the
// system's own message on Windows. Texts that name a reason, and tests that
// check them, take it from here.
std::string FileProblemText(FileProblem problem);

}  // namespace halvane::platform
