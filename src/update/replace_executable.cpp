/*
 * Swaps a program file for new bytes by two renames in one directory, so that the program's name
 * never stands for a half-written file. The new file is written in full before anything existing
 * is touched. Each later failure undoes the steps before it as far as it can and returns the error
 * of the step that failed.
 */
#include "update/replace_executable.h"

#include <filesystem>

#include "platform/file_io.h"
#include "platform/file_replace.h"
#include "platform/hidden_file.h"

namespace halvane::update {

base::Status ReplaceExecutable(const std::string& program, std::string_view executable,
                               const RenameFunction& rename) {
  std::filesystem::path path(program);
  std::string name = path.filename().string();
  std::string new_file = (path.parent_path() / ("." + name + ".new")).string();
  std::string old_file = (path.parent_path() / ("." + name + ".old")).string();

  base::Status status = platform::WriteExecutableFile(new_file, executable, program);
  if (!status.ok()) {
    static_cast<void>(platform::RemoveFile(new_file));
    return status;
  }
  // The result is ignored since usually no such file exists; a leftover that really blocks the
  // name shows up as a failed rename.
  static_cast<void>(platform::RemoveFile(old_file));
  status = rename(program, old_file);
  if (!status.ok()) {
    static_cast<void>(platform::RemoveFile(new_file));
    return status;
  }
  status = rename(new_file, program);
  if (!status.ok()) {
    // At this point no file bears the program's name, so the old one is moved back before the new
    // one is cleaned up.
    base::Status back = rename(old_file, program);
    static_cast<void>(platform::RemoveFile(new_file));
    if (!back.ok())
      return base::Status::Error(status.code(), status.text() + "; moving it back failed: " + back.text());
    return status;
  }
  // A running program's file cannot be removed on every platform; hidden,
  // it waits for the next update to remove it.
  if (!platform::RemoveFile(old_file).ok()) static_cast<void>(platform::SetHidden(old_file));
  return base::Status::Ok();
}

}  // namespace halvane::update
