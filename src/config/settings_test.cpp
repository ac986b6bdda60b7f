#include "config/settings.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <cstdio>
#include <fstream>
#include <memory>
#include <vector>

#include "base/ascii.h"
#include "platform/program_defaults.h"
#include "support/fake_program.h"
#include "support/temp_dir.h"

namespace halvane::config {
namespace {

class SettingsTest : public ::testing::Test {
 protected:
  void Write(const std::string& text) { std::ofstream(path_) << text; }
  support::TempDir dir_;
  std::string path_ = dir_.File("halvane-settings-test.json");
};

TEST_F(SettingsTest, EnvironmentWinsOverFileOverDefaults) {
  Write(R"({"central_host": "file.test", "api_host": "api.file.test", "allowed_origins": ["https://a.test"]})");
  support::ScopedEnv central("HALVANE_CENTRAL_HOST", "env.test");
  support::ScopedEnv origins("HALVANE_ALLOWED_ORIGINS", "https://b.test, https://c.test");
  Settings s;
  ASSERT_TRUE(LoadSettings(path_, {}, &s).ok());
  EXPECT_EQ("env.test", s.central_host);
  EXPECT_EQ("api.file.test", s.api_host);
  EXPECT_EQ((std::vector<std::string>{"https://b.test", "https://c.test"}), s.allowed_origins);
  EXPECT_EQ("127.0.0.1", s.listen_address);
  EXPECT_TRUE(s.tls_key_file.empty());
}

TEST_F(SettingsTest, BadFileIsAnErrorButEnvironmentStillApplies) {
  Write("{broken");
  support::ScopedEnv central("HALVANE_CENTRAL_HOST", "env.test");
  Settings s;
  base::Status status = LoadSettings(path_, {}, &s);
  EXPECT_FALSE(status.ok());
  EXPECT_EQ("env.test", s.central_host);
  EXPECT_EQ("api.halvane.example", s.api_host);

  Write(R"({"api_host": 5, "fritzbox_host": "box.test"})");
  Settings typed;
  EXPECT_FALSE(LoadSettings(path_, {}, &typed).ok());
  EXPECT_EQ("box.test", typed.fritzbox_host);
}

TEST_F(SettingsTest, ProgramsArePlatformDefaultsUntilSet) {
  Settings defaults;
  EXPECT_EQ(platform::DefaultBrowserProgram(), defaults.browser);
  EXPECT_EQ(platform::DefaultGalileoProgram(), defaults.galileo_program);
  Write(R"({"browser": "/usr/bin/firefox", "galileo_program": "D:\\gv\\viewpoint.exe"})");
  Settings s;
  ASSERT_TRUE(LoadSettings(path_, {}, &s).ok());
  EXPECT_EQ("/usr/bin/firefox", s.browser);
  EXPECT_EQ(R"(D:\gv\viewpoint.exe)", s.galileo_program);
}

TEST_F(SettingsTest, GroupPolicyWinsOverEnvironmentOverFileOverInstaller) {
  struct Case {
    const char* name;
    std::string Settings::*field;
    const char* installer;  // nullptr: the source does not name it
    const char* file;
    const char* environment;
    const char* policy;
    const char* want;
  };
  const Case kCases[] = {
      {"central_host", &Settings::central_host, "installer.test", nullptr, nullptr, nullptr, "installer.test"},
      {"api_host", &Settings::api_host, "installer.test", "file.test", nullptr, nullptr, "file.test"},
      {"website_host", &Settings::website_host, "installer.test", "file.test", "env.test", nullptr, "env.test"},
      {"fritzbox_host", &Settings::fritzbox_host, "installer.test", "file.test", "env.test", "policy.test",
       "policy.test"},
      {"local_host", &Settings::local_host, nullptr, nullptr, "env.test", "policy.test", "policy.test"},
      // An empty policy value is a value: it turns error reports off.
      {"error_dsn", &Settings::error_dsn, "https://k@installer.test/1", nullptr, "https://k@env.test/1", "", ""},
      // The installer writes a property it was not given as an empty value.
      {"irisplus_host", &Settings::irisplus_host, "", nullptr, nullptr, nullptr, "irisplus.halvane.example"},
  };
  MachineSettings machine;
  nlohmann::json file = nlohmann::json::object();
  std::vector<std::unique_ptr<support::ScopedEnv>> environment;
  for (const Case& c : kCases) {
    if (c.installer) machine.installer[c.name] = c.installer;
    if (c.file) file[c.name] = c.file;
    if (c.environment) {
      std::string variable = "HALVANE_" + base::AsciiUppered(c.name);
      environment.push_back(std::make_unique<support::ScopedEnv>(variable, c.environment));
    }
    if (c.policy) machine.policy[c.name] = c.policy;
  }
  // Machine values are texts, as environment variables are.
  machine.installer["allowed_origins"] = "https://a.test, https://b.test";
  machine.policy["tcp_idle_timeout_seconds"] = "45";
  Write(file.dump());

  Settings s;
  ASSERT_TRUE(LoadSettings(path_, machine, &s).ok());
  for (const Case& c : kCases) EXPECT_EQ(c.want, s.*(c.field)) << c.name;
  EXPECT_EQ((std::vector<std::string>{"https://a.test", "https://b.test"}), s.allowed_origins);
  EXPECT_EQ(45, s.tcp_idle_timeout_seconds);
}

TEST_F(SettingsTest, MissingFileIsNoError) {
  Settings s;
  EXPECT_TRUE(LoadSettings(path_ + ".absent", {}, &s).ok());
}

}  // namespace
}  // namespace halvane::config
