#pragma once

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "config/settings.h"
#include "crs_transfer/crs_transfer.h"
#include "support/fake_program.h"
#include "support/test_services.h"
#include "support/wait_until.h"

namespace halvane::crs_transfer {

// A temporary directory for CRS directories, a captured log, the component,
// and a central host on which nothing listens, so an upload fails at once.
class CrsTransferTest : public ::testing::Test {
 protected:
  static config::Settings Unreachable() {
    config::Settings settings;
    settings.central_host = "127.0.0.1:1";
    return settings;
  }

  std::string Path(const std::string& name) const { return dir_.File(name); }

  // Later reads of the log start after the lines written so far.
  void SkipLogLines() { from_ = services_.Log().Lines().size(); }

  // The log's lines without their date and time.
  std::vector<std::string> LogLines() const {
    std::vector<std::string> lines = services_.Log().Lines();
    lines.erase(lines.begin(), lines.begin() + std::min(from_, lines.size()));
    return lines;
  }

  // The index of the first line at or after `from` that holds `text`; -1 when none.
  int Find(const std::string& text, int from = 0) const {
    std::vector<std::string> lines = LogLines();
    for (int i = from; i < static_cast<int>(lines.size()); ++i) {
      if (lines[i].find(text) != std::string::npos) return i;
    }
    return -1;
  }

  int Count(const std::string& text) const {
    int n = 0;
    for (const std::string& line : LogLines()) n += line.find(text) != std::string::npos;
    return n;
  }

  // Waits generously for a line that an event task writes.
  int WaitFor(const std::string& text) const {
    support::WaitUntil([&] { return Find(text) >= 0; });
    return Find(text);
  }

  static void WriteFile(const std::string& path, const std::string& content) { std::ofstream(path) << content; }

  support::TempDir dir_;
  mutable support::TestServices services_{Unreachable()};
  CrsTransfer crs_{services_.Services()};
  size_t from_ = 0;
};

}  // namespace halvane::crs_transfer
