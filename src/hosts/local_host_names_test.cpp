#include "hosts/local_host_names.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/file_problem.h"
#include "platform/file_status.h"
#include "support/fake_program.h"
#include "support/temp_dir.h"
#include "support/test_services.h"

namespace halvane::hosts {
namespace {

namespace fs = std::filesystem;

// A hosts file in a temporary folder, reached through "HOSTS_PATH" with an
// environment reference in it, and the names "a.test" and "b.test".
class UpdateHostsFileTest : public testing::Test {
 protected:
  void SetUp() override {
    hosts_ = dir_ / "hosts";
    Rebuild();
  }

  // Fresh services and log.
  void Rebuild() {
    names_.reset();
    services_.reset();
    config::Settings settings;
    settings.local_host = "a.test";
    settings.irisplus_host = "b.test";
    services_ = std::make_unique<support::TestServices>(settings);
    names_ = std::make_unique<LocalHostNames>(services_->Services());
  }
  void Update() { names_->Update(); }

  void Write(const std::string& content) { std::ofstream(hosts_, std::ios::binary) << content; }
  std::string Read() const { return ReadFile(hosts_); }
  static std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream content;
    content << in.rdbuf();
    return content.str();
  }
  // The log's lines without their date and time.
  std::vector<std::string> LogLines() const { return services_->Log().Lines(); }

  support::TempDir temp_;
  fs::path dir_{temp_.Path()};
  support::ScopedEnv test_dir_{"HOSTS_TEST_DIR", dir_.string()};
  support::ScopedEnv hosts_path_{"HOSTS_PATH", "${HOSTS_TEST_DIR}/hosts"};
  fs::path hosts_;
  std::unique_ptr<support::TestServices> services_;
  std::unique_ptr<LocalHostNames> names_;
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
      {"# 127.0.0.1 a.test b.test\n", "# 127.0.0.1 a.test b.test\r\n127.0.0.1 a.test b.test\r\n",
       "a.test, b.test"},
      {"10.1.1.1 a.test\n127.0.0.1\tb.test\n", "10.1.1.1 a.test\r\n127.0.0.1 b.test a.test\r\n", "a.test"},
      {"127.0.0.1 A.TEST b.test\n", "127.0.0.1 A.TEST b.test a.test\r\n", "a.test"},
      {"\xEF\xBB\xBF# c\r\n\r\n127.0.0.1 localhost\r\n", "# c\r\n\r\n127.0.0.1 localhost a.test b.test\r\n",
       "a.test, b.test"},
  };
  for (const Case& c : kCases) {
    Rebuild();
    Write(c.in);
    Update();
    EXPECT_EQ(c.want, Read()) << c.in;
    EXPECT_EQ(std::vector<std::string>{std::string("[INFO] ") + c.added + " added to hosts file "}, LogLines())
        << c.in;
  }
}

TEST_F(UpdateHostsFileTest, SecondRunWritesAndLogsNothing) {
  Write("127.0.0.1 localhost\n");
  Update();
  ASSERT_EQ(1u, LogLines().size());
  // A second name for the same file: a rewrite would put a new file in place.
  fs::path witness = dir_ / "witness";
  fs::create_hard_link(hosts_, witness);

  Update();
  EXPECT_TRUE(fs::equivalent(hosts_, witness));
  EXPECT_EQ(1u, LogLines().size());
  EXPECT_EQ("127.0.0.1 localhost a.test b.test\r\n", Read());
}

TEST_F(UpdateHostsFileTest, KeepsPermissionsAndLinks) {
  if (!platform::HasPermissionBits()) GTEST_SKIP() << "permission bits and symbolic links are POSIX matters";
  fs::path real = dir_ / "real-hosts";
  std::ofstream(real) << "127.0.0.1 localhost\n";
  const fs::perms kMode = fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read;
  fs::permissions(real, kMode);
  fs::create_symlink(real, hosts_);

  Update();
  EXPECT_TRUE(fs::is_symlink(hosts_));
  EXPECT_EQ("127.0.0.1 localhost a.test b.test\r\n", ReadFile(real));
  EXPECT_EQ(kMode, fs::status(real).permissions());
  // No temporary file is left beside it.
  EXPECT_EQ(2, std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
}

TEST_F(UpdateHostsFileTest, FailuresWarnAndLeaveTheFileAlone) {
  // Missing file: nothing is created.
  Update();
  EXPECT_FALSE(fs::exists(hosts_));

  // Read-only file, even for a privileged process.
  Write("127.0.0.1 localhost\n");
  ASSERT_TRUE(platform::MakeReadOnly(hosts_.string()).ok());
  Update();
  EXPECT_EQ("127.0.0.1 localhost\n", Read());
  EXPECT_EQ("Cannot write entry to hosts file: open " + hosts_.string() + ": " +
                platform::FileProblemText(platform::FileProblem::kAccessDenied),
            names_->Status().problem);

  // A name that cannot stand in the file: nothing is written, not even the other one.
  fs::permissions(hosts_, fs::perms::owner_write, fs::perm_options::add);
  // Same services and log, other settings.
  const config::Services& same = services_->Services();
  config::Settings bad;
  bad.local_host = "a.test";
  bad.irisplus_host = "bad name";
  LocalHostNames(config::Services{bad, same.configuration, same.log, same.reporter, same.http, same.blocking})
      .Update();
  EXPECT_EQ("127.0.0.1 localhost\n", Read());

  std::string path = hosts_.string();
  EXPECT_EQ((std::vector<std::string>{
                "[WARNING] Updating hosts file failed:  open " + path + ": " +
                    platform::FileProblemText(platform::FileProblem::kMissingFile) + " ",
                "[WARNING] Cannot write entry to hosts file:  open " + path + ": " +
                    platform::FileProblemText(platform::FileProblem::kAccessDenied) + " ",
                "[WARNING] Cannot add entry to hosts file:  invalid host name \"bad name\" ",
            }),
            LogLines());
  EXPECT_EQ(1, std::distance(fs::directory_iterator(dir_), fs::directory_iterator()));
}

TEST_F(UpdateHostsFileTest, StatusReadsTheFileAsItIsNow) {
  auto present = [this] {
    HostsStatus status = names_->Status();
    EXPECT_EQ(hosts_.string(), status.path);
    std::vector<std::string> names;
    for (const HostsEntry& entry : status.entries) {
      EXPECT_EQ("127.0.0.1", entry.address);
      names.push_back(entry.name + (entry.present ? " present" : " missing"));
    }
    return names;
  };
  Write("127.0.0.1 localhost a.test\n");
  EXPECT_EQ((std::vector<std::string>{"a.test present", "b.test missing"}), present());
  Update();
  EXPECT_EQ((std::vector<std::string>{"a.test present", "b.test present"}), present());
  EXPECT_EQ("", names_->Status().problem);

  // Taken out behind the program's back.
  Write("127.0.0.1 localhost\n");
  EXPECT_EQ((std::vector<std::string>{"a.test missing", "b.test missing"}), present());
  fs::remove(hosts_);
  EXPECT_EQ("open " + hosts_.string() + ": " + platform::FileProblemText(platform::FileProblem::kMissingFile),
            names_->Status().problem);
}

}  // namespace
}  // namespace halvane::hosts
