#include "hosts/installed_entries.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/file_status.h"
#include "support/temp_dir.h"

namespace halvane::hosts {
namespace {

namespace fs = std::filesystem;

class InstalledEntriesTest : public testing::Test {
 protected:
  void Write(const std::string& content) { std::ofstream(hosts_, std::ios::binary) << content; }
  static std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
  }

  support::TempDir dir_;
  std::string hosts_ = dir_.File("hosts");
  // In a folder that the first add makes.
  std::string record_ = dir_.File("machine/hosts-entries.txt");
  const HostTable table_ = {{"a.test", "127.0.0.1"}, {"b.test", "127.0.0.1"}};
};

TEST_F(InstalledEntriesTest, RemovalTakesOnlyWhatTheInstallationAdded) {
  // a.test was there before the installation: it stays after the removal.
  Write("127.0.0.1 localhost a.test\n10.0.0.1 b.test\n");
  std::vector<std::string> names;
  ASSERT_TRUE(AddRecordedEntries(table_, hosts_, record_, &names).ok());
  EXPECT_EQ(std::vector<std::string>{"b.test"}, names);
  EXPECT_EQ("127.0.0.1 localhost a.test b.test\r\n10.0.0.1 b.test\r\n", Read(hosts_));

  // An upgrade's add finds everything present and keeps the record.
  ASSERT_TRUE(AddRecordedEntries(table_, hosts_, record_, &names).ok());
  EXPECT_TRUE(names.empty());
  EXPECT_EQ("127.0.0.1 b.test\n", Read(record_));

  ASSERT_TRUE(RemoveRecordedEntries(hosts_, record_, &names).ok());
  EXPECT_EQ(std::vector<std::string>{"b.test"}, names);
  EXPECT_EQ("127.0.0.1 localhost a.test\r\n10.0.0.1 b.test\r\n", Read(hosts_));
  EXPECT_FALSE(fs::exists(record_));

  // Nothing recorded: nothing to take.
  ASSERT_TRUE(RemoveRecordedEntries(hosts_, record_, &names).ok());
  EXPECT_TRUE(names.empty());
  EXPECT_EQ("127.0.0.1 localhost a.test\r\n10.0.0.1 b.test\r\n", Read(hosts_));
}

TEST_F(InstalledEntriesTest, AHostsFileThatCannotBeWrittenLeavesNoRecord) {
  Write("127.0.0.1 localhost\n");
  ASSERT_TRUE(platform::MakeReadOnly(hosts_).ok());
  std::vector<std::string> names;
  EXPECT_FALSE(AddRecordedEntries(table_, hosts_, record_, &names).ok());
  EXPECT_TRUE(names.empty());
  EXPECT_EQ("127.0.0.1 localhost\n", Read(hosts_));
  EXPECT_FALSE(fs::exists(record_));

  std::vector<std::string> removed;
  EXPECT_FALSE(AddRecordedEntries(table_, dir_.File("missing"), record_, &names).ok());
  EXPECT_TRUE(RemoveRecordedEntries(hosts_, record_, &removed).ok());
  EXPECT_EQ("127.0.0.1 localhost\n", Read(hosts_));
}

}  // namespace
}  // namespace halvane::hosts
