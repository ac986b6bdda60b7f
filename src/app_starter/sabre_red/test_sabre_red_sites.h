#pragma once

#include <filesystem>
#include <memory>
#include <string>

#include "app_starter/sabre_red/sabre_red.h"
#include "app_starter/sabre_red/starter_file.h"
#include "app_starter/test_starter_world.h"
#include "support/fake_http_server.h"

namespace halvane::sabre_red {

using support::FakeHttpServer;

// The starters' world with a token service and an installer site of its own.
class SabreRedTest : public app_starter::StarterTest {
 protected:
  void SetUp() override {
    StarterTest::SetUp();
    settings_.sabre_token_url = "http://127.0.0.1:" + std::to_string(token_service_.Port());
    settings_.sabre_installer_url = "http://127.0.0.1:" + std::to_string(installer_.Port());
    settings_.sabre_access_key = "0123456789abcdef0123456789abcdef";
    Rebuild();
    std::filesystem::create_directories(workspace_);
  }

  void Rebuild() {
    sabre_red_.reset();
    StarterTest::Rebuild();
    sabre_red_ = std::make_unique<SabreRed>(Services());
  }

  std::string DigestOf(const std::string& path) {
    std::string hex;
    EXPECT_TRUE(FileDigest(path, &hex).ok());
    return hex;
  }

  FakeHttpServer token_service_;
  FakeHttpServer installer_;
  std::string workspace_ = dir_.File("home/Halvane");
  std::string starter_ = dir_.File("home/Halvane/SabreRedStarter.exe");
  support::ScopedEnv home_{"HOME", dir_.File("home")};
  std::unique_ptr<SabreRed> sabre_red_;
  DownloadNames names_;
};

}  // namespace halvane::sabre_red
