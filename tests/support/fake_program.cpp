#include "support/fake_program.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace halvane::support {

void WriteFakeProgram(const std::string& path, int exit_code, const std::string& extra) {
  {
    std::ofstream out(path, std::ios::trunc);
    out << "#!/bin/sh\n"
        << "line=''\n"
        << "for a in \"$@\"; do line=\"$line[$a]\"; done\n"
        << "printf '%s\\n' \"$line\" >> '" << path << ".calls'\n"
        << extra << "\n"
        << "exit " << exit_code << "\n";
  }
  chmod(path.c_str(), 0755);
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
