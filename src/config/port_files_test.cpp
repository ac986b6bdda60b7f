/*
 * Runs WriteFiles with APPDATA pointing into a temporary directory, then compares the files and
 * the captured log lines. The log indexes rely on the order of the writes: the two BistroPortal
 * files come first, then the CruiseCompass folder and its file. Tests that do not create the
 * BistroPortal folder therefore find its two warnings at the front.
 */
#include "config/port_files.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/environment.h"
#include "platform/file_problem.h"
#include "platform/file_status.h"
#include "support/fake_program.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"

namespace halvane::config {
namespace {

namespace fs = std::filesystem;

std::string ReadFile(const fs::path& path) {
  // Binary mode keeps line ends as they are on disk. A file that cannot be opened reads as an
  // empty string, so comparing with digits still fails.
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

class PortFilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    record_.Update([](ConfigValues& v) {
      // Both ports differ from the defaults 15001 and 12251, so the expected digits can only come
      // from this record.
      v.tcp_port = 16001;
      v.destination_ports["shopHolidays"] = 12999;
    });
  }

  // Members are initialised in the order of declaration: `root_` reads `dir_`, and `appdata_`
  // reads `root_`. Reordering them would use a member before it is constructed.
  support::TempDir dir_;
  fs::path root_{dir_.Path()};
  support::ScopedEnv appdata_{"APPDATA", root_.string()};
  Configuration record_{"1.26", "central.example", ""};
};

TEST_F(PortFilesTest, WithoutBistroPortalOnlyCruiseCompassIsWritten) {
  support::LogCapture log;
  WriteFiles(record_, log.Log());
  EXPECT_FALSE(fs::exists(root_ / "TravelTainment"));
  EXPECT_EQ("16001", ReadFile(root_ / "CruiseCompass" / "brelvikostra_port.ini"));
  std::vector<std::string> lines = log.Lines();
  // One line for each BistroPortal file; the CruiseCompass write succeeds and logs nothing.
  ASSERT_EQ(2u, lines.size());
  EXPECT_EQ("[WARNING] open " +
                (root_ / "TravelTainment/BistroPortal/sabreholidays_port.ini").make_preferred().string() + ": " +
                platform::FileProblemText(platform::FileProblem::kMissingFolder) + " ",
            lines[0]);
  EXPECT_NE(std::string::npos, lines[1].find("brelvikostra_port.ini: " +
                                             platform::FileProblemText(platform::FileProblem::kMissingFolder)));
  EXPECT_EQ(1u, std::distance(fs::directory_iterator(root_ / "CruiseCompass"), fs::directory_iterator()))
      << "no temporary file is left behind";
}

TEST_F(PortFilesTest, ExistingFilesHoldOnlyTheDigitsAfterwards) {
  fs::path bistro = root_ / "TravelTainment" / "BistroPortal";
  fs::create_directories(bistro);
  // The old text is longer than the new digits, so a write that did not shorten the file would
  // leave a visible rest.
  std::ofstream(bistro / "sabreholidays_port.ini") << "[old]\nport=1\n";
  support::LogCapture log;
  WriteFiles(record_, log.Log());
  EXPECT_EQ("12999", ReadFile(bistro / "sabreholidays_port.ini"));
  EXPECT_EQ("16001", ReadFile(bistro / "brelvikostra_port.ini"));
  EXPECT_EQ("16001", ReadFile(root_ / "CruiseCompass" / "brelvikostra_port.ini"));
  if (platform::HasPermissionBits()) {
    // Mode 0644: the owner may write, everyone else may only read.
    EXPECT_EQ(fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read,
              fs::status(bistro / "brelvikostra_port.ini").permissions());
  }
  EXPECT_TRUE(log.Lines().empty());
}

TEST_F(PortFilesTest, ReadOnlyFileIsLeftUnchangedWithAWarning) {
  fs::path cruise = root_ / "CruiseCompass";
  fs::create_directories(cruise);
  // Differs from the record's 16001, so finding 15001 afterwards proves that the file was not
  // replaced.
  std::ofstream(cruise / "brelvikostra_port.ini") << "15001";
  ASSERT_TRUE(platform::MakeReadOnly((cruise / "brelvikostra_port.ini").string()).ok());
  const fs::perms read_only = fs::status(cruise / "brelvikostra_port.ini").permissions();
  support::LogCapture log;
  WriteFiles(record_, log.Log());
  EXPECT_EQ("15001", ReadFile(cruise / "brelvikostra_port.ini"));
  EXPECT_EQ(read_only, fs::status(cruise / "brelvikostra_port.ini").permissions());
  std::vector<std::string> lines = log.Lines();
  // The first two lines are the BistroPortal warnings, as that folder does not exist here; the
  // refused write is the third.
  ASSERT_EQ(3u, lines.size());
  EXPECT_EQ("[WARNING] open " + (cruise / "brelvikostra_port.ini").string() + ": " +
                platform::FileProblemText(platform::FileProblem::kAccessDenied) + " ",
            lines[2]);
  // Only the original file may remain, so a temporary file left by the failed replacement would be
  // counted.
  EXPECT_EQ(1u, std::distance(fs::directory_iterator(cruise), fs::directory_iterator()));
}

TEST_F(PortFilesTest, CruiseCompassFolderThatCannotBeMadeGivesTwoWarnings) {
  // A plain file that already has the folder's name makes creating the folder impossible, whatever
  // rights the test runs with.
  std::ofstream(root_ / "CruiseCompass") << "a file in the way";
  support::LogCapture log;
  WriteFiles(record_, log.Log());
  std::vector<std::string> lines = log.Lines();
  // Two BistroPortal warnings, then one for the folder and one for the write that is tried
  // regardless.
  ASSERT_EQ(4u, lines.size());
  EXPECT_NE(std::string::npos, lines[2].find("mkdir " + (root_ / "CruiseCompass").string()));
  EXPECT_NE(std::string::npos, lines[3].find(platform::JoinPath("CruiseCompass", "brelvikostra_port.ini")));
  EXPECT_EQ("a file in the way", ReadFile(root_ / "CruiseCompass"));
}

TEST_F(PortFilesTest, EmptyAppDataMeansTheWorkingDirectory) {
  fs::path before = fs::current_path();
  // With an empty APPDATA the paths are relative, so the working directory is moved into the
  // temporary one to keep the output there. It is set back right after the write so that later
  // tests start from the usual directory.
  fs::current_path(root_);
  support::ScopedEnv empty("APPDATA", "");
  support::LogCapture log;
  WriteFiles(record_, log.Log());
  fs::current_path(before);
  EXPECT_EQ("16001", ReadFile(root_ / "CruiseCompass" / "brelvikostra_port.ini"));
  EXPECT_NE(std::string::npos,
            log.Lines().at(0).find(
                "open " +
                fs::path("TravelTainment/BistroPortal/sabreholidays_port.ini").make_preferred().string()));
}

}  // namespace
}  // namespace halvane::config
