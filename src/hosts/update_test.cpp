#include "hosts/update.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "log/log.h"

namespace halvane::hosts {
namespace {

namespace fs = std::filesystem;

// A hosts file in a temporary folder, reached through "HOSTS_PATH" with an
// environment reference in it, and a log file to read the lines back.
class UpdateHostsFileTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string pattern = (fs::temp_directory_path() / "hosts-test-XXXXXX").string();
    ASSERT_NE(nullptr, mkdtemp(pattern.data()));
    dir_ = pattern;
    hosts_ = dir_ / "hosts";
    setenv("HOSTS_TEST_DIR", dir_.c_str(), 1);
    setenv("HOSTS_PATH", "${HOSTS_TEST_DIR}/hosts", 1);
    log::InitAt((dir_ / "halvane.log").string());
    Init({"a.test", "b.test"});
  }
  void TearDown() override {
    unsetenv("HOSTS_PATH");
    fs::remove_all(dir_);
  }

  void write(const std::string& content) { std::ofstream(hosts_, std::ios::binary) << content; }
  std::string read() const { return readFile(hosts_); }
  static std::string readFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
  }
  // The log's lines without their date and time.
  std::vector<std::string> logLines() const {
    std::vector<std::string> lines;
    std::stringstream log(readFile(dir_ / "halvane.log"));
    for (std::string line; std::getline(log, line);) lines.push_back(line.substr(20));
    return lines;
  }

  fs::path dir_;
  fs::path hosts_;
};

TEST_F(UpdateHostsFileTest, AddsMissingNamesToLoopbackEntry) {
  struct Case {
    const char* in;
    const char* want;
    const char* added;
  } const kCases[] = {
      {"::1 localhost\n", "::1 localhost\r\n127.0.0.1 a.test b.test\r\n", "a.test, b.test"},
      {"", "127.0.0.1 a.test b.test\r\n", "a.test, b.test"},
      {"127.0.0.1 localhost # loop\n10.0.0.1 x\n127.0.0.1 y\n",
       "127.0.0.1 localhost a.test b.test # loop\r\n10.0.0.1 x\r\n127.0.0.1 y\r\n", "a.test, b.test"},
      {"127.0.0.1 b.test\n", "127.0.0.1 b.test a.test\r\n", "a.test"},
      {"# 127.0.0.1 a.test b.test\n", "# 127.0.0.1 a.test b.test\r\n127.0.0.1 a.test b.test\r\n", "a.test, b.test"},
      {"10.1.1.1 a.test\n127.0.0.1\tb.test\n", "10.1.1.1 a.test\r\n127.0.0.1 b.test a.test\r\n", "a.test"},
      {"127.0.0.1 A.TEST b.test\n", "127.0.0.1 A.TEST b.test a.test\r\n", "a.test"},
      {"\xEF\xBB\xBF# c\r\n\r\n127.0.0.1 localhost\r\n", "# c\r\n\r\n127.0.0.1 localhost a.test b.test\r\n",
       "a.test, b.test"},
  };
  for (const Case& c : kCases) {
    log::InitAt((dir_ / "halvane.log").string());
    write(c.in);
    UpdateHostsFile();
    EXPECT_EQ(c.want, read()) << c.in;
    EXPECT_EQ(std::vector<std::string>{std::string("[INFO] ") + c.added + " added to hosts file "}, logLines())
        << c.in;
  }
}

TEST_F(UpdateHostsFileTest, SecondRunWritesAndLogsNothing) {
  write("127.0.0.1 localhost\n");
  UpdateHostsFile();
  ASSERT_EQ(1u, logLines().size());
  struct stat first;
  ASSERT_EQ(0, stat(hosts_.c_str(), &first));

  UpdateHostsFile();
  struct stat second;
  ASSERT_EQ(0, stat(hosts_.c_str(), &second));
  EXPECT_EQ(first.st_ino, second.st_ino);
  EXPECT_EQ(1u, logLines().size());
  EXPECT_EQ("127.0.0.1 localhost a.test b.test\r\n", read());
}

TEST_F(UpdateHostsFileTest, KeepsPermissionsAndLinks) {
  fs::path real = dir_ / "real-hosts";
  std::ofstream(real) << "127.0.0.1 localhost\n";
  ASSERT_EQ(0, chmod(real.c_str(), 0640));
  fs::create_symlink(real, hosts_);

  UpdateHostsFile();
  EXPECT_TRUE(fs::is_symlink(hosts_));
  EXPECT_EQ("127.0.0.1 localhost a.test b.test\r\n", readFile(real));
  struct stat st;
  ASSERT_EQ(0, stat(real.c_str(), &st));
  EXPECT_EQ(0640u, st.st_mode & 07777);
  // No temporary file is left beside it.
  EXPECT_EQ(3, std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
}

TEST_F(UpdateHostsFileTest, FailuresWarnAndLeaveTheFileAlone) {
  // Missing file: nothing is created.
  UpdateHostsFile();
  EXPECT_FALSE(fs::exists(hosts_));

  // Read-only file, even for a privileged process.
  write("127.0.0.1 localhost\n");
  ASSERT_EQ(0, chmod(hosts_.c_str(), 0444));
  UpdateHostsFile();
  EXPECT_EQ("127.0.0.1 localhost\n", read());

  // A name that cannot stand in the file: nothing is written, not even the other one.
  ASSERT_EQ(0, chmod(hosts_.c_str(), 0644));
  Init({"a.test", "bad name"});
  UpdateHostsFile();
  EXPECT_EQ("127.0.0.1 localhost\n", read());

  std::string path = hosts_.string();
  EXPECT_EQ((std::vector<std::string>{
                "[WARNING] Updating hosts file failed:  open " + path + ": No such file or directory ",
                "[WARNING] Cannot write entry to hosts file:  open " + path + ": Permission denied ",
                "[WARNING] Cannot add entry to hosts file:  invalid host name \"bad name\" ",
            }),
            logLines());
  EXPECT_EQ(2, std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
}

}  // namespace
}  // namespace halvane::hosts
