#include "crs_transfer/hand_off.h"

#include <filesystem>

#include "crs_transfer/test_crs_directories.h"
#include "platform/environment.h"
#include "platform/file_problem.h"

namespace halvane::crs_transfer {
namespace {

namespace fs = std::filesystem;

TEST(SplitFilePathTest, CutsAfterTheLastSeparator) {
  const struct {
    const char* path;
    const char* directory;
    const char* name;
  } kCases[] = {
      {"/srv/crs/file.txt", "/srv/crs/", "file.txt"},
      {"/srv/crs/", "/srv/crs/", ""},
      {"file.txt", "", "file.txt"},
  };
  for (const auto& c : kCases) {
    FilePath got = SplitFilePath(c.path);
    EXPECT_EQ(c.directory, got.directory) << c.path;
    EXPECT_EQ(c.name, got.name) << c.path;
  }
  // A backslash separates only where it is the platform's separator.
  FilePath mixed = SplitFilePath("\\CRS/a\\b");
  // In "\CRS/a\b" the last "/" is at 4 and the last backslash at 6, so the cut moves with the
  // platform's separator.
  if (platform::PathSeparator() == '\\') {
    EXPECT_EQ("\\CRS/a\\", mixed.directory);
    EXPECT_EQ("b", mixed.name);
  } else {
    EXPECT_EQ("\\CRS/", mixed.directory);
    EXPECT_EQ("a\\b", mixed.name);
  }
}

using HandleFileTest = CrsTransferTest;

// Each record is a pair of type and directory, in that order. A fresh set is published per call,
// so nothing of the previous case carries over.
void Publish(PublishedCrsTransferSet& published, int32_t agent_id,
             std::vector<std::pair<std::string, std::string>> records) {
  auto set = std::make_shared<CrsTransferSet>();
  set->agent_id = agent_id;
  for (auto& [type, directory] : records) {
    set->directories.push_back(std::make_shared<CrsTransferDirectory>(type, directory, "OBSERVING"));
  }
  published.Publish(set);
}

const char kSkipped[] =
    "[WARNING] [CRS TRANSFER] skip upload; there is no type set for the directory or the matching directory is "
    "not in the configured chain ";
const char kNoAgent[] =
    "[WARNING] [CRS TRANSFER] received new file but there is no agentId set :( - skipped upload ";
// Only the start of the line, since the text of the connection error follows it.
const char kUnreachable[] =
    "[WARNING] [CRS-TRANSFER UPLOAD] unable to upload file to blackbox: POST https://127.0.0.1:1";

// Each case ends in the line that tells how far the file got; it never moves.
TEST_F(HandleFileTest, MatchesTheLastEqualDirectoryAndSkipsWhatCannotBeUploaded) {
  fs::create_directory(Path("crs"));
  const std::string dir = Path("crs");
  const std::string sep(1, platform::PathSeparator());
  const std::string upper = dir.substr(0, dir.size() - 3) + "CRS";
  const struct {
    int32_t agent_id;
    std::vector<std::pair<std::string, std::string>> records;
    std::string last_line;
  } kCases[] = {
      {17, {{"T", dir}}, kUnreachable},
      {17, {{"T", dir + sep}}, kUnreachable},
      {17, {{"T", upper}}, kSkipped},
      {17, {{"", dir}}, kSkipped},
      {17, {{"T", dir}, {"", dir + sep}}, kSkipped},
      {17, {{"", dir}, {"T", dir}}, kUnreachable},
      {17, {}, kSkipped},
      {0, {{"T", dir}}, kNoAgent},
  };
  WriteFile(Path("crs/file.txt"), "data");
  PublishedCrsTransferSet published;
  for (const auto& c : kCases) {
    SkipLogLines();
    Publish(published, c.agent_id, c.records);
    HandleFile(services_.Services(), published, Path("crs/file.txt"));
    std::vector<std::string> lines = LogLines();
    ASSERT_GE(lines.size(), 2u + c.records.size());
    EXPECT_EQ("[INFO] [CRS-TRANSFER UPLOAD] handling file.. ", lines[0]);
    EXPECT_EQ("[INFO] PATH:  " + dir + sep + " RELATIVE FILE: file.txt ", lines[1]);
    // Both directories are shown without the separators at their ends.
    auto bare = [&sep](std::string path) {
      if (path.ends_with(sep)) path.pop_back();
      return path.substr(path.find_first_not_of(sep));
    };
    for (size_t i = 0; i < c.records.size(); ++i) {
      EXPECT_EQ("[INFO] [CRS-TRANSFER UPLOAD] compare directories:  " + bare(c.records[i].second) + " " +
                    bare(dir) + " ",
                lines[2 + i]);
    }
    EXPECT_EQ(0u, lines.back().find(c.last_line)) << c.last_line << "\n got " << lines.back();
    EXPECT_TRUE(fs::exists(Path("crs/file.txt")));
    // Only a file that went to the archive counts as the directory's last upload.
    std::vector<std::string> uploads;
    for (const auto& record : published.Current()->directories) {
      if (auto upload = record->LastUpload()) uploads.push_back(upload->file + (upload->ok ? " ok" : " failed"));
    }
    EXPECT_EQ(c.last_line == kUnreachable ? std::vector<std::string>{"file.txt failed"}
                                          : std::vector<std::string>{},
              uploads)
        << c.last_line;
  }
}

TEST_F(HandleFileTest, FailsBeforeSendingWhenTheFileCannotBeRead) {
  fs::create_directory(Path("crs"));
  PublishedCrsTransferSet published;
  Publish(published, 17, {{"T", Path("crs")}});
  HandleFile(services_.Services(), published, Path("crs/missing"));
  // UploadBlackbox opens the file before it builds the request, so a missing file ends there and
  // no line about sending may appear.
  EXPECT_GE(Find("[WARNING] [CRS-TRANSFER UPLOAD] unable to get file content open " + Path("crs/missing") + ": " +
                 platform::FileProblemText(platform::FileProblem::kMissingFile) + " "),
            0);
  EXPECT_EQ(-1, Find("unable to upload file"));
}

}  // namespace
}  // namespace halvane::crs_transfer
