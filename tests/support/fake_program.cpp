/*
 * Sets up fake programs for tests, reads back their calls and overrides environment variables for
 * a scope. Test and fake program communicate through files named after the program's path.
 */
#include "support/fake_program.h"

#include <filesystem>
#include <fstream>

#include "platform/environment.h"
#include "support/fake_program_orders.h"

namespace halvane::support {

std::string ExecutableSuffix() { return HALVANE_EXECUTABLE_SUFFIX; }

void WriteFakeProgram(const std::string& path, int exit_code, const FakeActions& actions) {
  const std::string suffix = ExecutableSuffix();
  const bool has_suffix =
      path.size() >= suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
  std::filesystem::copy_file(HALVANE_FAKE_PROGRAM, has_suffix ? path : path + suffix,
                             std::filesystem::copy_options::overwrite_existing);
  // Named after the path as given: "x" gets "x.fake" even where the copy is "x.exe".
  std::ofstream(path + ".fake") << FormatFakeOrders({path + ".calls", exit_code, actions});
}

std::vector<std::string> FakeProgramCalls(const std::string& path) {
  // Stays empty when no calls file exists yet.
  std::vector<std::string> calls;
  std::ifstream in(path + ".calls");
  for (std::string line; std::getline(in, line);) calls.push_back(line);
  return calls;
}

// old_ is read through name_, so name_ has to be initialised first.
ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)), old_(platform::GetEnv(name_)) {
  platform::SetEnv(name_, value);
}

ScopedEnv::~ScopedEnv() { platform::SetEnv(name_, old_); }

}  // namespace halvane::support
