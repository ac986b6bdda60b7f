/*
 * Tests the splitting of a paths value on its own and Init against real directories. Log lines
 * keep their order, so comparing the indexes that find returns shows what happened first. Files
 * already waiting are handed over before Init returns and can be checked at once, while later ones
 * come through the event task and need waitFor. The tests that create files use agent id 0, which
 * ends each hand-over before an upload and leaves the file in place.
 */
#include "crs_transfer/setup.h"

#include <fcntl.h>
#include <unistd.h>

#include <filesystem>

#include "crs_transfer/test_fixture.h"

namespace halvane::crs_transfer {
namespace {

namespace fs = std::filesystem;

TEST(ParsePathsTest, SplitsAtBarsAndEachPiecesFirstColon) {
  using Records = std::vector<std::pair<std::string, std::string>>;
  // Only the first colon of a piece splits, so "A:C:\CRS\out" keeps its drive letter, whereas a
  // bare "C:\CRS" turns the letter into the type. Empty types and directories still make records;
  // a piece without a colon makes none.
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
      got.emplace_back(record->Type, record->Directory);
      EXPECT_EQ("UNKNOWN", record->State()) << c.paths;
    }
    EXPECT_EQ(c.want, got) << c.paths;
  }
}

using InitTest = CrsTransferTest;

TEST_F(InitTest, WatchesWhatExistsAndHandsWaitingFilesOverInOrderBeforeReturning) {
  fs::create_directory(path("crs"));
  // Written before x, so the order checked below, x before y, cannot come from the order of
  // creation.
  writeFile(path("crs/y"), "2");
  writeFile(path("crs/x"), "1");
  fs::create_directory(path("crs/sub"));
  // The second directory is never created, so adding it to the watcher has to fail without
  // disturbing the first.
  std::string paths = "T:" + path("crs") + "|U:" + path("missing");

  Init(0, paths);

  EXPECT_EQ(0, find("[INFO] [CRS WATCHER] init agentId ->  0 paths ->  " + paths + " "));
  int x = find("RELATIVE FILE: x ");
  int y = find("RELATIVE FILE: y ");
  EXPECT_GE(x, 0);
  EXPECT_LT(x, y);
  EXPECT_EQ(2, count("RELATIVE FILE:"));  // the subdirectory is no file
  EXPECT_EQ(2, count("[WARNING] [CRS TRANSFER] received new file but there is no agentId set :( - skipped upload"));
  // Records are worked through in list order: the first directory's files are handed over before
  // the second is even added.
  EXPECT_LT(y, find("[WARNING] [CRS TRANSFER] unable to watch directory ' " + path("missing") + " ': watch "));

  auto set = config::CurrentCrsTransferSet();
  ASSERT_EQ(2u, set->directories.size());
  // The watching and the published set share the same record objects, which is why the states show
  // up here.
  EXPECT_EQ("OBSERVING", set->directories[0]->State());
  EXPECT_EQ("NOT FOUND", set->directories[1]->State());
  fs::perms processed = fs::status(path("crs/processed")).permissions();
  EXPECT_EQ(fs::perms::owner_all, processed & fs::perms::owner_all);
  // Only the write bits of group and others are checked; their other bits depend on the umask.
  EXPECT_EQ(fs::perms::none, processed & (fs::perms::group_write | fs::perms::others_write));
  EXPECT_TRUE(fs::exists(path("crs/x")));  // skipped files wait

  std::string json;
  ASSERT_TRUE(config::Config().MarshalJson(&json).ok());
  EXPECT_NE(std::string::npos,
            json.find("\"crsTransferAgentId\":0,\"crsTransferDirectories\":[{\"type\":\"T\",\"directory\":\"" +
                      path("crs") + "\",\"state\":\"OBSERVING\"},{\"type\":\"U\""))
      << json;

  // The creation of "processed" reaches the event task as a directory.
  int skipped = waitFor("[INFO] [CRS TRANSFER] is directory - skip ");
  // The event task logs the path right before it finds out that it is a directory, so the two
  // lines are neighbours.
  EXPECT_EQ(skipped - 1, find("[INFO] [CRS TRANSFER] incoming file: " + path("crs/processed") + " "));
  EXPECT_GT(skipped, y);
}

TEST_F(InitTest, NothingToWatch) {
  // Both pieces, the empty one and "no-colon", lack a colon. The list ends up empty, yet the agent
  // id is published.
  Init(5, "|no-colon");
  EXPECT_GE(find("[INFO] [CRS TRANSFER] no directories configured - SKIP "), 0);
  auto set = config::CurrentCrsTransferSet();
  EXPECT_EQ(5, set->agent_id);
  EXPECT_TRUE(set->directories.empty());

  // Here the list has a record but none can be watched, which takes a different exit from the
  // empty list above.
  Init(5, "A:" + path("missing"));
  EXPECT_GE(find("[WARNING] [CRS TRANSFER] got some errors for directories, no directories to observe - SKIP "), 0);
  EXPECT_EQ("NOT FOUND", config::CurrentCrsTransferSet()->directories[0]->State());
}

TEST_F(InitTest, HandsNewFilesOverOnceTheirWriterClosedThem) {
  fs::create_directory(path("crs"));
  Init(0, "T:" + path("crs"));

  // Held open with data already written: the file exists but its writer is not done.
  int slow = ::open(path("crs/slow").c_str(), O_CREAT | O_WRONLY, 0644);
  ASSERT_GE(slow, 0);
  ASSERT_EQ(5, ::write(slow, "first", 5));
  writeFile(path("crs/quick"), "q");
  // Once "quick" has come through, events are known to flow, so the absence of "slow" is not mere
  // delay.
  ASSERT_GE(waitFor("RELATIVE FILE: quick "), 0);
  EXPECT_EQ(-1, find("slow"));
  ::close(slow);
  int handed = waitFor("RELATIVE FILE: slow ");
  EXPECT_GT(handed, find("[INFO] [CRS TRANSFER] incoming file: " + path("crs/slow") + " "));

  // Writing to it again hands nothing over; a new name does.
  std::ofstream(path("crs/slow"), std::ios::app) << "more";
  // "quick" is still there to be renamed because agent id 0 made its hand-over stop before the
  // move.
  fs::rename(path("crs/quick"), path("crs/renamed"));
  ASSERT_GE(waitFor("RELATIVE FILE: renamed "), 0);
  EXPECT_EQ(1, count("RELATIVE FILE: slow "));
}

TEST_F(InitTest, NewSetUpRetiresTheEarlierWatcher) {
  fs::create_directory(path("old"));
  fs::create_directory(path("new"));
  Init(0, "T:" + path("old"));
  Init(0, "T:" + path("new"));
  writeFile(path("old/a"), "");
  writeFile(path("new/b"), "");
  // "old/a" was written first, so a watcher still running on "old" would have had time to report
  // it.
  ASSERT_GE(waitFor("incoming file: " + path("new/b")), 0);
  EXPECT_EQ(-1, find("incoming file: " + path("old/a")));
  EXPECT_EQ(1, config::CurrentCrsTransferSet()->directories.size());
}

}  // namespace
}  // namespace halvane::crs_transfer
