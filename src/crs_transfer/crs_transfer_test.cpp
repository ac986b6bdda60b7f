#include "crs_transfer/crs_transfer.h"

#include <filesystem>
#include <nlohmann/json.hpp>

#include "crs_transfer/test_crs_directories.h"

namespace halvane::crs_transfer {
namespace {

namespace fs = std::filesystem;

// A bare "C:\CRS" gives its drive letter away as the type, spaces are kept, and "A:|:" yields two
// records, the second with both parts empty.
TEST(ParsePathsTest, SplitsAtBarsAndEachPiecesFirstColon) {
  using Records = std::vector<std::pair<std::string, std::string>>;
  const struct {
    const char* paths;
    Records want;
  } kCases[] = {
      {"A:C:\\CRS\\out|B:D:\\exp", {{"A", "C:\\CRS\\out"}, {"B", "D:\\exp"}}},
      {"C:\\CRS", {{"C", "\\CRS"}}},
      {":/srv/crs", {{"", "/srv/crs"}}},
      {" A : /x ", {{" A ", " /x "}}},
      {"A:|:", {{"A", ""}, {"", ""}}},
      {"no-colon|B:/y|", {{"B", "/y"}}},
      {"", {}},
  };
  for (const auto& c : kCases) {
    Records got;
    for (const auto& record : ParsePaths(c.paths)) {
      got.emplace_back(record->type, record->directory);
      EXPECT_EQ("UNKNOWN", record->State()) << c.paths;
    }
    EXPECT_EQ(c.want, got) << c.paths;
  }
}

using InitTest = CrsTransferTest;

// A path as JSON spells it inside quotes: Windows' backslashes doubled.
std::string Escaped(const std::string& path) {
  // dump puts quotes around the text; the substr takes off the first and last character again.
  std::string quoted = nlohmann::json(path).dump();
  return quoted.substr(1, quoted.size() - 2);
}

TEST_F(InitTest, WatchesWhatExistsAndHandsWaitingFilesOverInOrderBeforeReturning) {
  fs::create_directory(Path("crs"));
  WriteFile(Path("crs/y"), "2");
  WriteFile(Path("crs/x"), "1");
  fs::create_directory(Path("crs/sub"));
  std::string paths = "T:" + Path("crs") + "|U:" + Path("missing");

  crs_.Init(0, paths);

  EXPECT_EQ(0, Find("[INFO] [CRS WATCHER] init agentId ->  0 paths ->  " + paths + " "));
  int x = Find("RELATIVE FILE: x ");
  int y = Find("RELATIVE FILE: y ");
  EXPECT_GE(x, 0);
  EXPECT_LT(x, y);
  EXPECT_EQ(2, Count("RELATIVE FILE:"));  // the subdirectory is no file
  EXPECT_EQ(2,
            Count("[WARNING] [CRS TRANSFER] received new file but there is no agentId set :( - skipped upload"));
  EXPECT_LT(y, Find("[WARNING] [CRS TRANSFER] unable to watch directory ' " + Path("missing") + " ': watch "));

  auto set = crs_.CurrentSet();
  ASSERT_EQ(2u, set->directories.size());
  EXPECT_EQ("OBSERVING", set->directories[0]->State());
  EXPECT_EQ("NOT FOUND", set->directories[1]->State());
  EXPECT_TRUE(fs::is_directory(Path("crs/processed")));
  EXPECT_TRUE(fs::exists(Path("crs/x")));  // skipped files wait

  std::string json;
  ASSERT_TRUE(services_.Configuration().ToJson(&json).ok());
  EXPECT_NE(std::string::npos,
            json.find("\"crsTransferAgentId\":0,\"crsTransferDirectories\":[{\"type\":\"T\",\"directory\":\"" +
                      Escaped(Path("crs")) + "\",\"state\":\"OBSERVING\"},{\"type\":\"U\""))
      << json;

  // The creation of "processed" reaches the event task as a directory.
  int skipped = WaitFor("[INFO] [CRS TRANSFER] is directory - skip ");
  EXPECT_EQ(skipped - 1, Find("[INFO] [CRS TRANSFER] incoming file: " + Path("crs/processed") + " "));
  EXPECT_GT(skipped, y);
}

// Two ways to have nothing to watch: no record at all, and records whose directories cannot be
// watched. The set is published in both, so the agent id and the "NOT FOUND" state can be read.
TEST_F(InitTest, NothingToWatch) {
  crs_.Init(5, "|no-colon");
  EXPECT_GE(Find("[INFO] [CRS TRANSFER] no directories configured - SKIP "), 0);
  auto set = crs_.CurrentSet();
  EXPECT_EQ(5, set->agent_id);
  EXPECT_TRUE(set->directories.empty());

  crs_.Init(5, "A:" + Path("missing"));
  EXPECT_GE(Find("[WARNING] [CRS TRANSFER] got some errors for directories, no directories to observe - SKIP "),
            0);
  EXPECT_EQ("NOT FOUND", crs_.CurrentSet()->directories[0]->State());
}

TEST_F(InitTest, HandsNewFilesOverOnceTheirWriterClosedThem) {
  fs::create_directory(Path("crs"));
  crs_.Init(0, "T:" + Path("crs"));

  std::ofstream slow(Path("crs/slow"), std::ios::binary);
  ASSERT_TRUE(slow << "first" << std::flush);
  WriteFile(Path("crs/quick"), "q");
  // slow was created first, so if creation alone triggered a hand-over, it would be expected in
  // the log by the time quick arrives.
  ASSERT_GE(WaitFor("RELATIVE FILE: quick "), 0);
  EXPECT_EQ(-1, Find("slow"));
  slow.close();
  int handed = WaitFor("RELATIVE FILE: slow ");
  EXPECT_GT(handed, Find("[INFO] [CRS TRANSFER] incoming file: " + Path("crs/slow") + " "));

  // Writing to it again hands nothing over; a new name does.
  std::ofstream(Path("crs/slow"), std::ios::app) << "more";
  // The rename follows the append, so waiting for the new name gives a second hand-over of slow
  // time to show before the count.
  fs::rename(Path("crs/quick"), Path("crs/renamed"));
  ASSERT_GE(WaitFor("RELATIVE FILE: renamed "), 0);
  EXPECT_EQ(1, Count("RELATIVE FILE: slow "));
}

TEST_F(InitTest, NewSetUpRetiresTheEarlierWatcher) {
  fs::create_directory(Path("old"));
  fs::create_directory(Path("new"));
  crs_.Init(0, "T:" + Path("old"));
  crs_.Init(0, "T:" + Path("new"));
  WriteFile(Path("old/a"), "");
  WriteFile(Path("new/b"), "");
  // old/a is written first, and its absence is checked only once new/b has come through.
  ASSERT_GE(WaitFor("incoming file: " + Path("new/b")), 0);
  EXPECT_EQ(-1, Find("incoming file: " + Path("old/a")));
  EXPECT_EQ(1, crs_.CurrentSet()->directories.size());
}

}  // namespace
}  // namespace halvane::crs_transfer
