/*
 * Words each problem with the C library's text for an errno value; a missing file and a missing
 * folder share ENOENT, so they read the same.
 */
#include "platform/file_problem.h"

#include <cerrno>
#include <cstring>

namespace halvane::platform {

std::string FileProblemText(FileProblem problem) {
  switch (problem) {
    case FileProblem::kMissingFile:
    case FileProblem::kMissingFolder:
      return std::strerror(ENOENT);
    case FileProblem::kAccessDenied:
      return std::strerror(EACCES);
    case FileProblem::kIsADirectory:
      return std::strerror(EISDIR);
  }
  return {};
}

}  // namespace halvane::platform
