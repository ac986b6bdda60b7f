#include "update/replace_executable.h"

#include <filesystem>
#include <system_error>

#include "platform/file_replace.h"
#include "platform/hidden_file.h"

namespace halvane::update {

namespace fs = std::filesystem;

base::Status RenameFile(const std::string& from, const std::string& to) {
  std::error_code error;
  fs::rename(from, to, error);
  if (error) return base::Status::Error(base::Code::kOs, "rename " + from + " " + to + ": " + error.message());
  return base::Status::Ok();
}

base::Status ReplaceExecutable(const std::string& program, std::string_view executable,
                               const RenameFunction& rename) {
  fs::path path(program);
  std::string name = path.filename().string();
  std::string new_file = (path.parent_path() / ("." + name + ".new")).string();
  std::string old_file = (path.parent_path() / ("." + name + ".old")).string();
  std::error_code ignored;

  base::Status status = platform::WriteExecutableFile(new_file, executable, program);
  if (!status.ok()) {
    fs::remove(new_file, ignored);
    return status;
  }
  fs::remove(old_file, ignored);
  status = rename(program, old_file);
  if (!status.ok()) {
    fs::remove(new_file, ignored);
    return status;
  }
  status = rename(new_file, program);
  if (!status.ok()) {
    base::Status back = rename(old_file, program);
    fs::remove(new_file, ignored);
    if (!back.ok())
      return base::Status::Error(status.code(), status.text() + "; moving it back failed: " + back.text());
    return status;
  }
  // A running program's file cannot be removed on every platform; hidden,
  // it waits for the next update to remove it.
  std::error_code removal;
  if (!fs::remove(old_file, removal) && removal) static_cast<void>(platform::SetHidden(old_file));
  return base::Status::Ok();
}

}  // namespace halvane::update
