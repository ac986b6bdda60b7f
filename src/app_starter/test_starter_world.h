#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "config/settings.h"
#include "support/fake_program.h"
#include "support/test_services.h"
#include "support/wait_until.h"

namespace halvane::app_starter {

// A temporary world for the starters: a bin directory first on PATH with a
// fake default handler "xdg-open", fake programs beside it, settings that
// point at them and the services made from those settings.
class StarterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    support::WriteFakeProgram(Bin("xdg-open"), 0);
    settings_.local_host = "local.halvane.test";
    settings_.website_host = "www.halvane.test";
    settings_.central_host = "central.halvane.test";
    settings_.browser = Bin("browser") + support::ExecutableSuffix();
    settings_.galileo_program = Bin("viewpoint") + support::ExecutableSuffix();
    Rebuild();
  }

  // Services made anew from `settings_`, with a fresh log.
  void Rebuild() {
    services_.reset();
    services_ = std::make_unique<support::TestServices>(settings_);
  }

  const config::Services& Services() const { return services_->Services(); }

  std::string Bin(const std::string& name) const { return dir_.File(name); }

  // The log's messages, one per line.
  std::string LogText() const {
    std::string out;
    for (const std::string& line : services_->Log().Lines()) out += line + "\n";
    return out;
  }

  // Waits generously for a program started by a background task.
  static std::vector<std::string> WaitForCalls(const std::string& program, size_t count) {
    support::WaitUntil([&] { return support::FakeProgramCalls(program).size() >= count; });
    return support::FakeProgramCalls(program);
  }

  support::TempDir dir_;
  support::ScopedEnv path_{"PATH", dir_.Path() + ":/usr/bin:/bin"};
  config::Settings settings_;
  std::unique_ptr<support::TestServices> services_;
};

}  // namespace halvane::app_starter
