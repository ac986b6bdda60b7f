#pragma once

#include <filesystem>
#include <fstream>
#include <string>

#include "app_starter/test_starter_world.h"

namespace halvane::cosmo {

// A home drive with the Cosmo folder and a fake starter in it; Install() adds the marker.
class CosmoTest : public app_starter::StarterTest {
 protected:
  void SetUp() override {
    StarterTest::SetUp();
    std::filesystem::create_directories(folder_);
    support::WriteFakeProgram(folder_ + "/TFOstarter.exe", 0);
  }

  void Install() { std::ofstream(folder_ + "/qta.cosmo.1") << ""; }

  std::string drive_ = dir_.File("drive");
  support::ScopedEnv home_drive_{"HOMEDRIVE", drive_};
  std::string folder_ = drive_ + "/QTA Cosmo";
};

}  // namespace halvane::cosmo
