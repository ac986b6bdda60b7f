#include "support/log_capture.h"

#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "log/log.h"

namespace halvane::support {

namespace {

// "2025/01/02 03:04:05 " in front of every message.
constexpr size_t kPrefix = 20;

}  // namespace

LogCapture::LogCapture() {
  static std::atomic<int> counter{0};
  path_ = (std::filesystem::temp_directory_path() /
           ("halvane-log-" + std::to_string(::getpid()) + "-" + std::to_string(counter++) + ".log"))
              .string();
  log_.Open(path_);
}

LogCapture::~LogCapture() { std::remove(path_.c_str()); }

std::vector<std::string> LogCapture::Lines() const {
  std::ifstream file(path_, std::ios::binary);
  std::vector<std::string> out;
  std::string line;
  while (std::getline(file, line)) out.push_back(line.size() >= kPrefix ? line.substr(kPrefix) : line);
  return out;
}

bool LogCapture::Has(const std::string& line) const {
  std::vector<std::string> all = Lines();
  return std::find(all.begin(), all.end(), line) != all.end();
}

}  // namespace halvane::support
