/*
 * Judges by the last part of the path alone and never asks the file system, so a missing ".x"
 * counts as hidden.
 */
#include "platform/hidden_file.h"

namespace halvane::platform {

base::Status SetHidden(const std::string&) { return base::Status::Ok(); }

bool IsHidden(const std::string& path) {
  size_t name = path.find_last_of('/');
  name = name == std::string::npos ? 0 : name + 1;
  // A path that is empty or ends in a slash has no last name and is not hidden.
  return name < path.size() && path[name] == '.';
}

}  // namespace halvane::platform
