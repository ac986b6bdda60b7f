#include "app_starter/galileo/galileo.h"
#include "app_starter/test_starter_world.h"

namespace halvane::galileo {
namespace {

using support::FakeProgramCalls;
using support::WriteFakeProgram;

// Opening an address through a default handler found on PATH is how POSIX
// desktops do it; Windows hands it to the shell, which a test cannot watch.
using GalileoTest = app_starter::StarterTest;

TEST_F(GalileoTest, MissingViewpointOpensTheInstallationPage) {
  base::Status s = Start(Services());
  EXPECT_TRUE(s.ok()) << s.text();
  EXPECT_EQ(FakeProgramCalls(Bin("xdg-open")),
            std::vector<std::string>{"[http://www.halvane.test/galileo_installation]"});
  EXPECT_NE(LogText().find("[INFO] [GALILEO] installation required \n"), std::string::npos);

  WriteFakeProgram(Bin("xdg-open"), 4);
  s = Start(Services());
  EXPECT_EQ(s.text(), "exit status 4");
  EXPECT_NE(LogText().find("[WARNING] [GALILEO] unable to open installation page exit status 4 \n"),
            std::string::npos);
}

}  // namespace
}  // namespace halvane::galileo
