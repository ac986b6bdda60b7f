#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <vector>

#include "support/temp_dir.h"

namespace halvane::support {

// What a fake program does after it has recorded its call, in this order,
// before it exits with its code.
struct FakeActions {
  int raise_signal = 0;                // raises this signal (POSIX), which ends it unless ignored
  std::chrono::milliseconds sleep{0};  // then waits this long
  std::string wait_for{};              // then waits until this file exists or its folder is gone
  std::string write{};                 // then creates this empty file
};

// The file name suffix of programs on this platform ("" or ".exe").
std::string ExecutableSuffix();

// Puts a copy of the project's fake program at `path` (with the platform's
// executable suffix added unless `path` has it) and its orders in
// `path` + ".fake". Each run appends one line per call to `path` + ".calls"
// (each argument as "[arg]"), carries out `actions` and exits with `exit_code`.
void WriteFakeProgram(const std::string& path, int exit_code, const FakeActions& actions = {});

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
