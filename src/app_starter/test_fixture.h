#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "config/configuration.h"
#include "config/settings.h"
#include "log/log.h"
#include "support/fake_program.h"

namespace halvane::app_starter {

// A temporary world for the starters: a bin directory first on PATH with a
// fake default handler "xdg-open", fake programs beside it, settings that
// point at them, a configuration record and a log file of its own.
class StarterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    support::WriteFakeProgram(bin("xdg-open"), 0);
    settings_.local_host = "local.halvane.test";
    settings_.website_host = "www.halvane.test";
    settings_.central_host = "central.halvane.test";
    settings_.browser = bin("browser");
    settings_.galileo_program = bin("viewpoint");
    config::InstallSettings(settings_);
    config::InitConfig("1.26");
    log::InitAt(dir_.file("halvane.log"));
  }

  void TearDown() override { config::InstallSettings(config::Settings()); }

  std::string bin(const std::string& name) const { return dir_.file(name); }

  std::string log() const {
    std::ifstream in(dir_.file("halvane.log"));
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
  }

  // Waits generously for a program started by a background task.
  static std::vector<std::string> waitForCalls(const std::string& program, size_t count) {
    for (int i = 0; i < 1000 && support::FakeProgramCalls(program).size() < count; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return support::FakeProgramCalls(program);
  }

  support::TempDir dir_;
  support::ScopedEnv path_{"PATH", dir_.path() + ":/usr/bin:/bin"};
  config::Settings settings_;
};

}  // namespace halvane::app_starter
