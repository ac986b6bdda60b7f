#include "support/fake_program.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "support/fake_program_orders.h"

namespace halvane::support {

std::string ExecutableSuffix() { return HALVANE_EXECUTABLE_SUFFIX; }

void WriteFakeProgram(const std::string& path, int exit_code, const FakeActions& actions) {
  const std::string suffix = ExecutableSuffix();
  const bool has_suffix =
      path.size() >= suffix.size() && path.compare(path.size() - suffix.size(), suffix.size(), suffix) == 0;
  std::filesystem::copy_file(HALVANE_FAKE_PROGRAM, has_suffix ? path : path + suffix,
                             std::filesystem::copy_options::overwrite_existing);
  std::ofstream(path + ".fake") << FormatFakeOrders({path + ".calls", exit_code, actions});
}

std::vector<std::string> FakeProgramCalls(const std::string& path) {
  std::vector<std::string> calls;
  std::ifstream in(path + ".calls");
  for (std::string line; std::getline(in, line);) calls.push_back(line);
  return calls;
}

ScopedEnv::ScopedEnv(std::string name, const std::optional<std::string>& value) : name_(std::move(name)) {
  if (const char* old = std::getenv(name_.c_str())) old_ = old;
  if (value) {
    setenv(name_.c_str(), value->c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

ScopedEnv::~ScopedEnv() {
  if (old_) {
    setenv(name_.c_str(), old_->c_str(), 1);
  } else {
    unsetenv(name_.c_str());
  }
}

}  // namespace halvane::support
