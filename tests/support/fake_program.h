#pragma once

#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace halvane::support {

// Writes an executable shell script at `path` that appends one line per call
// to `path` + ".calls" (each argument as "[arg]"), runs `extra` (shell text,
// may be empty) and exits with `exit_code`.
void WriteFakeProgram(const std::string& path, int exit_code, const std::string& extra = "");

// The recorded calls of a fake program: one text per call, e.g. "[a b][]".
std::vector<std::string> FakeProgramCalls(const std::string& path);

// Sets an environment variable (or unsets it for nullopt) and restores the
// old value when destroyed.
class ScopedEnv {
 public:
  ScopedEnv(std::string name, const std::optional<std::string>& value);
  ~ScopedEnv();
  ScopedEnv(const ScopedEnv&) = delete;
  ScopedEnv& operator=(const ScopedEnv&) = delete;

 private:
  std::string name_;
  std::optional<std::string> old_;
};

}  // namespace halvane::support
