#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "config/configuration.h"
#include "config/crs_transfer_set.h"
#include "config/settings.h"
#include "crs_transfer/setup.h"
#include "log/log.h"
#include "support/fake_program.h"

namespace halvane::crs_transfer {

// A temporary directory for CRS directories, a log file of its own, and a
// central host on which nothing listens, so an upload fails at once.
class CrsTransferTest : public ::testing::Test {
 protected:
  void SetUp() override {
    config::Settings settings;
    settings.central_host = "127.0.0.1:1";
    config::InstallSettings(settings);
    config::InitConfig("1.26");
    log::InitAt(dir_.file("halvane.log"));
  }

  void TearDown() override {
    Init(0, "");  // retires the watcher of the test
    config::PublishCrsTransferSet(nullptr);
    config::InstallSettings(config::Settings());
  }

  std::string path(const std::string& name) const { return dir_.file(name); }

  // The log's lines without their date and time.
  std::vector<std::string> logLines() const {
    std::ifstream in(dir_.file("halvane.log"));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line.size() > 20 ? line.substr(20) : line);
    return lines;
  }

  // The index of the first line at or after `from` that holds `text`; -1 when none.
  int find(const std::string& text, int from = 0) const {
    std::vector<std::string> lines = logLines();
    for (int i = from; i < static_cast<int>(lines.size()); ++i) {
      if (lines[i].find(text) != std::string::npos) return i;
    }
    return -1;
  }

  int count(const std::string& text) const {
    int n = 0;
    for (const std::string& line : logLines()) n += line.find(text) != std::string::npos;
    return n;
  }

  // Waits generously for a line that an event task writes.
  int waitFor(const std::string& text) const {
    for (int i = 0; i < 1000 && find(text) < 0; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return find(text);
  }

  static void writeFile(const std::string& path, const std::string& content) { std::ofstream(path) << content; }

  support::TempDir dir_;
};

}  // namespace halvane::crs_transfer
