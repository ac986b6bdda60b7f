/*
 * Runs LoadSettings on real files in a temporary directory and on real environment variables. The
 * cases cover which source wins, what is still applied when the file is bad, and that an absent
 * file is no error.
 */
#include "config/settings.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <fstream>

#include "platform/program_defaults.h"
#include "support/temp_dir.h"

namespace halvane::config {
namespace {

class SettingsTest : public ::testing::Test {
 protected:
  // The environment belongs to the whole process, so a variable left set would leak into later
  // tests. A test that sets another one must have it removed here too.
  void TearDown() override {
    unsetenv("HALVANE_CENTRAL_HOST");
    unsetenv("HALVANE_ALLOWED_ORIGINS");
  }
  void Write(const std::string& text) { std::ofstream(path_) << text; }
  support::TempDir dir_;
  std::string path_ = dir_.File("halvane-settings-test.json");
};

TEST_F(SettingsTest, EnvironmentWinsOverFileOverDefaults) {
  Write(R"({"central_host": "file.test", "api_host": "api.file.test", "allowed_origins": ["https://a.test"]})");
  setenv("HALVANE_CENTRAL_HOST", "env.test", 1);
  // The list from the environment replaces the file's list rather than adding to it, and the space
  // after the comma is trimmed.
  setenv("HALVANE_ALLOWED_ORIGINS", "https://b.test, https://c.test", 1);
  Settings s;
  ASSERT_TRUE(LoadSettings(path_, &s).ok());
  EXPECT_EQ("env.test", s.central_host);
  EXPECT_EQ("api.file.test", s.api_host);
  EXPECT_EQ((std::vector<std::string>{"https://b.test", "https://c.test"}), s.allowed_origins);
  EXPECT_EQ("127.0.0.1", s.listen_address);
  EXPECT_TRUE(s.tls_key_file.empty());
}

TEST_F(SettingsTest, BadFileIsAnErrorButEnvironmentStillApplies) {
  Write("{broken");
  setenv("HALVANE_CENTRAL_HOST", "env.test", 1);
  Settings s;
  base::Status status = LoadSettings(path_, &s);
  EXPECT_FALSE(status.ok());
  EXPECT_EQ("env.test", s.central_host);
  EXPECT_EQ("api.halvane.example", s.api_host);

  // The number given for api_host fails the load, yet fritzbox_host from the same file is taken.
  Write(R"({"api_host": 5, "fritzbox_host": "box.test"})");
  Settings typed;
  EXPECT_FALSE(LoadSettings(path_, &typed).ok());
  EXPECT_EQ("box.test", typed.fritzbox_host);
}

TEST_F(SettingsTest, ProgramsArePlatformDefaultsUntilSet) {
  Settings defaults;
  EXPECT_EQ(platform::DefaultBrowserProgram(), defaults.browser);
  EXPECT_EQ(platform::DefaultGalileoProgram(), defaults.galileo_program);
  // In the raw string the doubled backslashes are JSON escapes, so the loaded path has single
  // ones.
  Write(R"({"browser": "/usr/bin/firefox", "galileo_program": "D:\\gv\\viewpoint.exe"})");
  Settings s;
  ASSERT_TRUE(LoadSettings(path_, &s).ok());
  EXPECT_EQ("/usr/bin/firefox", s.browser);
  EXPECT_EQ(R"(D:\gv\viewpoint.exe)", s.galileo_program);
}

TEST_F(SettingsTest, MissingFileIsNoError) {
  Settings s;
  EXPECT_TRUE(LoadSettings(path_ + ".absent", &s).ok());
}

}  // namespace
}  // namespace halvane::config
