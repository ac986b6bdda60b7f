/*
 * Checks that values survive the way through SetEnv and GetEnv, and that HostsFilePath follows
 * HOSTS_PATH. The tests change the real environment of the process, so they go through the
 * fixture's Set, which notes the earlier value before each change; TearDown puts the noted values
 * back.
 */
#include "platform/environment.h"

#include <gtest/gtest.h>

#include "platform/hosts_location.h"

namespace halvane::platform {
namespace {

// Sets variables for one test and restores what was there.
class EnvironmentTest : public ::testing::Test {
 protected:
  void Set(const std::string& name, const std::optional<std::string>& value) {
    saved_.emplace_back(name, GetEnv(name));
    SetEnv(name, value);
  }
  void TearDown() override {
    // Backwards, because a name set twice is saved twice: the later entry holds a value of the
    // test itself, and only the first holds what was there before.
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) SetEnv(it->first, it->second);
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(EnvironmentTest, SetEnvTellsEmptyFromUnsetAndKeepsEveryLetter) {
  const std::optional<std::string> kValues[] = {"plain", "Grüße, 東京", "", std::nullopt, "again"};
  for (const auto& value : kValues) {
    Set("HALVANE_TEST_VARIABLE", value);
    EXPECT_EQ(value, GetEnv("HALVANE_TEST_VARIABLE")) << value.value_or("(unset)");
    EXPECT_EQ(value.value_or(""), GetEnvOrEmpty("HALVANE_TEST_VARIABLE"));
  }
  // The loop leaves "again" as the value; the second name is expected to be unset, so nothing
  // follows the bar.
  EXPECT_EQ("again|", ExpandEnv("${HALVANE_TEST_VARIABLE}|$HALVANE_TEST_UNSET_VARIABLE"));
}

TEST_F(EnvironmentTest, HostsFileIsTheConfiguredPathWithPlatformSeparators) {
  Set("HALVANE_TEST_ROOT", "root");
  const std::string sep(1, PathSeparator());
  const struct {
    std::string configured;
    std::string want;
  } kCases[] = {
      {"${HALVANE_TEST_ROOT}/etc/hosts", "root" + sep + "etc" + sep + "hosts"},
      {"$HALVANE_TEST_ROOT/x/$HALVANE_TEST_UNSET_VARIABLE", "root" + sep + "x" + sep},
      {"plain-hosts", "plain-hosts"},
  };
  for (const auto& c : kCases) {
    Set("HOSTS_PATH", c.configured);
    EXPECT_EQ(c.want, HostsFilePath()) << c.configured;
  }
  // Unset or empty: the system's own file.
  Set("HOSTS_PATH", "");
  std::string system_file = HostsFilePath();
  // The last 10 characters are the length of "/etc/hosts"; a system may have a folder in front of
  // them.
  EXPECT_EQ(sep + "etc" + sep + "hosts", system_file.substr(system_file.size() - 10)) << system_file;
  Set("HOSTS_PATH", std::nullopt);
  EXPECT_EQ(system_file, HostsFilePath());
}

}  // namespace
}  // namespace halvane::platform
