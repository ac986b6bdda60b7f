#include "platform/file_problem.h"

#include "platform/win32_error.h"

namespace halvane::platform {

std::string FileProblemText(FileProblem problem) {
  switch (problem) {
    case FileProblem::kMissingFile:
      return Win32ErrorText(ERROR_FILE_NOT_FOUND);
    case FileProblem::kMissingFolder:
      return Win32ErrorText(ERROR_PATH_NOT_FOUND);
    // A directory opened for writing is refused like a protected file.
    case FileProblem::kAccessDenied:
    case FileProblem::kIsADirectory:
      return Win32ErrorText(ERROR_ACCESS_DENIED);
  }
  return {};
}

}  // namespace halvane::platform
