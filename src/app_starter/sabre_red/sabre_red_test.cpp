#include "app_starter/sabre_red/sabre_red.h"

#include <filesystem>
#include <fstream>

#include "app_starter/sabre_red/starter_file.h"
#include "app_starter/sabre_red/test_sabre_red_sites.h"
#include "platform/file_problem.h"
#include "platform/process.h"
#include "platform/user_dirs.h"
#include "support/fake_http_server.h"

namespace halvane::sabre_red {
namespace {

using support::FakeProgramCalls;
using support::WriteFakeProgram;

TEST_F(SabreRedTest, WebserviceTokenIsTheWholeAnswerBody) {
  // Status 500, the slash, the blank and the line feed show that the body is taken without a
  // status check and without trimming.
  token_service_.SetAnswer(500, "tok/en \n");
  SabreRedParams params{"T 1/2", "", "", "from sign-on"};
  params.GetWebserviceToken(Services());
  EXPECT_EQ(params.token, "tok/en \n");
  ASSERT_EQ(token_service_.Received().size(), 1u);
  // The blank becomes %20 and the slash %2F, so "T 1/2" stays one path segment.
  EXPECT_EQ(token_service_.Received()[0].target,
            "/0123456789abcdef0123456789abcdef/sabre-red/generate-token/terminalId/T%201%2F2");

  settings_.sabre_token_url = "http://127.0.0.1:1";
  Rebuild();
  // With nobody listening on port 1 the fetch fails, and the token of the first call must survive.
  params.GetWebserviceToken(Services());
  EXPECT_EQ(params.token, "tok/en \n");
  EXPECT_NE(LogText().find("[WARNING] [SABRE RED] unable to get token: "), std::string::npos);
  EXPECT_EQ(LogText().find("tok/en"), std::string::npos);
}

TEST_F(SabreRedTest, UpdateIsRequiredUnlessTheChecksumIsExactlyTheDigest) {
  // SetUp creates the workspace but no starter, so the digest fails first and the installer is
  // never asked.
  EXPECT_TRUE(UpdateRequired(Services(), starter_));
  EXPECT_NE(LogText().find("[WARNING] [SABRED RED] installer validation failed: open " + starter_ + ": " +
                           platform::FileProblemText(platform::FileProblem::kMissingFile) + " \n"),
            std::string::npos)
      << LogText();
  EXPECT_TRUE(installer_.Received().empty());

  std::ofstream(starter_) << "starter program";
  const std::string digest = DigestOf(starter_);
  EXPECT_EQ(digest, "da3b43b8a317c36c1cc4b5f9eb8ccf15");
  struct Case {
    std::string checksum;
    bool required;
  };
  // The comparison is exact: a line feed after the digest or a blank before it already calls for
  // an update, as does an empty answer.
  const Case cases[] = {{digest, false}, {digest + "\n", true}, {"", true}, {" " + digest, true}};
  for (const Case& c : cases) {
    // The 404 shows that the body decides and not the status code.
    installer_.SetAnswer(404, c.checksum);
    EXPECT_EQ(UpdateRequired(Services(), starter_), c.required) << c.checksum;
  }
  EXPECT_EQ(installer_.Received().back().target, "/sabre/md5.php");

  settings_.sabre_installer_url = "http://127.0.0.1:1";
  Rebuild();
  EXPECT_TRUE(UpdateRequired(Services(), starter_));
  EXPECT_NE(LogText().find("[WARNING] [SABRE RED] unable to get valid hash: "), std::string::npos);
}

TEST_F(SabreRedTest, DownloadGoesBesideTheStarterAndIsCheckedBeforeItIsPutInPlace) {
  std::ofstream(starter_) << "old starter";
  installer_.SetAnswer(200, "starter download");
  std::string downloaded;
  ASSERT_TRUE(Install(Services(), names_, starter_, &downloaded).ok());
  EXPECT_NE(downloaded, starter_);
  EXPECT_EQ(std::filesystem::path(downloaded).parent_path(), std::filesystem::path(workspace_));
  EXPECT_EQ(installer_.Received().back().target, "/sabre/SabreRedStarter.exe");
  // The log names the final starter path, although the bytes go to the temporary name first.
  EXPECT_NE(LogText().find("[INFO] [SABRE RED] Downloading " + settings_.sabre_installer_url +
                           "/sabre/SabreRedStarter.exe to " + starter_ + " \n"),
            std::string::npos);

  // The installer answers the download as its checksum, so the check fails and says why.
  base::Status s = CheckAgainstChecksum(Services(), downloaded);
  EXPECT_EQ(s.text(), "MD5 digest " + DigestOf(downloaded) +
                          " of the download differs from the published checksum \"starter download\"");
  // Now the server publishes the digest of the file it delivered, so the same download passes.
  installer_.SetAnswer(200, DigestOf(downloaded));
  EXPECT_TRUE(CheckAgainstChecksum(Services(), downloaded).ok());

  ASSERT_TRUE(PutInPlace(downloaded, starter_).ok());
  EXPECT_FALSE(std::filesystem::exists(downloaded));

  std::string none;
  // The folder is missing, so the new file cannot be opened; the output name must stay empty on
  // such an error.
  EXPECT_FALSE(Install(Services(), names_, dir_.File("no/such/dir/SabreRedStarter.exe"), &none).ok());
  EXPECT_TRUE(none.empty());
}

TEST_F(SabreRedTest, RunsAValidStarterWithExactlyTwoArguments) {
  WriteFakeProgram(starter_, 0);
  token_service_.SetAnswer(200, "ws token");
  // Publishing the digest of the fake starter keeps StartWithParams from renewing it, so the fake
  // itself is run.
  installer_.SetAnswer(200, DigestOf(starter_));

  EXPECT_TRUE(sabre_red_->StartWithParams({"T1", "user", "PCC", ""}, workspace_).ok());
  std::filesystem::create_directories(workspace_ + "/Profiles/PCC_user");
  // An empty file is enough, since the flag depends on the existence of the profile program and
  // not on its content.
  std::ofstream(workspace_ + "/Profiles/PCC_user/mysabre.exe") << "";
  EXPECT_TRUE(sabre_red_->StartWithParams({"T1", "user", "PCC", ""}, workspace_).ok());
  EXPECT_EQ(FakeProgramCalls(starter_), (std::vector<std::string>{"[ws token][]", "[ws token][ i]"}));
  EXPECT_NE(LogText().find("[INFO] [SABRE RED] execute: " + starter_ + " \n"), std::string::npos);
  EXPECT_NE(LogText().find("[INFO] [SABRE RED] execute: " + starter_ + " i \n"), std::string::npos);
  EXPECT_EQ(LogText().find("ws token"), std::string::npos);
}

TEST_F(SabreRedTest, StarterThatFailsTheChecksumIsNeitherRunNorKept) {
  WriteFakeProgram(starter_, 0);
  const std::string old_digest = DigestOf(starter_);
  // One answer for every path: the old starter mismatches, and so does the download.
  installer_.SetAnswer(200, "0123456789abcdef0123456789abcdef\n");
  // The digest of the old starter differs from the answer, so a download follows; its digest
  // differs too, and the start ends before the run.
  base::Status s = sabre_red_->StartWithParams({"T1", "user", "PCC", ""}, workspace_);
  EXPECT_FALSE(s.ok());
  EXPECT_NE(LogText().find("[WARNING] [SABRE RED] downloaded installer file rejected: MD5 digest "),
            std::string::npos);
  EXPECT_TRUE(FakeProgramCalls(starter_).empty());
  // The rejected download must not have touched the starter already in place.
  EXPECT_EQ(DigestOf(starter_), old_digest);
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(workspace_))
    files.push_back(e.path().filename().string());
  // A directory iterator promises no order, so the names are sorted before they are compared.
  std::sort(files.begin(), files.end());
  // The fake starter's orders beside it, and no download left behind.
  EXPECT_EQ(files, (std::vector<std::string>{"SabreRedStarter.exe", "SabreRedStarter.exe.fake"}));

  WriteFakeProgram(starter_, 7);
  // The digest is taken again because the fake was rewritten; an outdated one would trigger a
  // renewal instead of the run that ends with 7.
  installer_.SetAnswer(200, DigestOf(starter_));
  EXPECT_EQ(sabre_red_->StartWithParams({"T1", "user", "PCC", ""}, workspace_).text(), "exit status 7");
  EXPECT_NE(LogText().find("[WARNING] [SABRE RED] unable to execute exit status 7 \n"), std::string::npos);
}

TEST_F(SabreRedTest, StartCreatesTheWorkspaceBeforeTheSignOnCheck) {
  std::string home;
  // Where HOME does not decide the home folder, Start would create its workspace outside the test
  // folder, so the test is skipped.
  if (!platform::UserHomeDir(&home).ok() || home != dir_.File("home")) {
    GTEST_SKIP() << "the home folder is the system's profile folder here; HOME does not move it";
  }
  // SetUp has already made the workspace; it has to go for Start to find it missing.
  std::filesystem::remove_all(workspace_);
  settings_.central_host = "127.0.0.1:1";
  Rebuild();
  EXPECT_FALSE(sabre_red_->Start("sabre-red", "token").ok());
  EXPECT_TRUE(std::filesystem::is_directory(workspace_));
  EXPECT_NE(LogText().find("[INFO] [SABRE RED] workspace does not exist. try to create \n"), std::string::npos);
  EXPECT_NE(LogText().find("[WARNING] [SABRE RED] invalid token "), std::string::npos);
  // A failed sign-on ends the start before the token service or the installer is asked.
  EXPECT_TRUE(token_service_.Received().empty());
  EXPECT_TRUE(installer_.Received().empty());
}

}  // namespace
}  // namespace halvane::sabre_red
