/*
 * Sends a log to a file in a temporary folder and reads that file again on each query, so a result
 * reflects what has reached the file by then.
 */
#include "support/log_capture.h"

#include <algorithm>
#include <fstream>

#include "log/log.h"

namespace halvane::support {

namespace {

// "2025/01/02 03:04:05 " in front of every message.
constexpr size_t kPrefix = 20;

}  // namespace

LogCapture::LogCapture() : path_(dir_.File("halvane.log")) { log_.Open(path_); }

std::vector<std::string> LogCapture::Lines() const {
  std::ifstream file(path_, std::ios::binary);
  std::vector<std::string> out;
  // A line shorter than the 20-character prefix is kept whole.
  std::string line;
  while (std::getline(file, line)) out.push_back(line.size() >= kPrefix ? line.substr(kPrefix) : line);
  return out;
}

bool LogCapture::Has(const std::string& line) const {
  std::vector<std::string> all = Lines();
  return std::find(all.begin(), all.end(), line) != all.end();
}

}  // namespace halvane::support
