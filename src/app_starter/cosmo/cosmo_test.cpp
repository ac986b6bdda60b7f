/*
 * Drives the COSMO start against fake programs that record each call, then compares the records,
 * the returned status and the log. One test hands the parameters straight to StartCosmo; the other
 * enters through Start, where the sign-on must fail before a program runs.
 */
#include "app_starter/cosmo/cosmo.h"

#include <filesystem>
#include <fstream>

#include "app_starter/cosmo/cosmo_fixture.h"

namespace halvane::cosmo {
namespace {

using support::FakeProgramCalls;
using support::WriteFakeProgram;

TEST_F(CosmoTest, RunsTheStarterWithEachArgumentWhole) {
  Install();
  base::Status s = StartCosmo(Services(), {"user", "secret with blank", ""});
  EXPECT_TRUE(s.ok()) << s.text();
  // Each recorded argument has its own brackets, so a split at the blanks or a dropped empty last
  // value would show here.
  EXPECT_EQ(FakeProgramCalls(folder_ + "/TFOstarter.exe"),
            std::vector<std::string>{"[username=user][passwort=secret with blank][expedient=]"});
  EXPECT_TRUE(FakeProgramCalls(Bin("xdg-open")).empty());

  WriteFakeProgram(folder_ + "/TFOstarter.exe", 2);
  s = StartCosmo(Services(), {"user", "secret with blank", "e"});
  EXPECT_EQ(s.text(), "exit status 2");
  EXPECT_NE(LogText().find("[WARNING] [COSMO] unable to execute exit status 2 \n"), std::string::npos);
  // The failure is logged without the arguments, because they carry the password.
  EXPECT_EQ(LogText().find("secret"), std::string::npos);
}

TEST_F(CosmoTest, FailedSignOnLooksAtNothingElse) {
  // Nothing listens on port 1: the check cannot reach the central service.
  settings_.central_host = "127.0.0.1:1";
  Rebuild();
  base::Status s = Start(Services(), "cosmo", "token");
  EXPECT_FALSE(s.ok());
  EXPECT_NE(LogText().find("[WARNING] [COSMO] invalid token " + s.text() + " \n"), std::string::npos) << LogText();
  EXPECT_TRUE(FakeProgramCalls(Bin("xdg-open")).empty());
  EXPECT_TRUE(FakeProgramCalls(folder_ + "/TFOstarter.exe").empty());
}

}  // namespace
}  // namespace halvane::cosmo
