#include <filesystem>
#include <fstream>

#include "app_starter/cosmo/cosmo.h"
#include "app_starter/cosmo/cosmo_fixture.h"

namespace halvane::cosmo {
namespace {

using support::FakeProgramCalls;
using support::WriteFakeProgram;

// Opening an address through a default handler found on PATH is how POSIX
// desktops do it; Windows hands it to the shell, which a test cannot watch.
using CosmoPosixTest = CosmoTest;
TEST_F(CosmoPosixTest, WithoutTheMarkerOpensTheInstallationPageOnly) {
  EXPECT_TRUE(StartCosmo(Services(), {"user", "pw", "e"}).ok());
  EXPECT_TRUE(FakeProgramCalls(folder_ + "/TFOstarter.exe").empty());
  EXPECT_EQ(FakeProgramCalls(Bin("xdg-open")),
            std::vector<std::string>{"[https://central.halvane.test/cdn/installer/cosmo/installation.html]"});
  EXPECT_NE(LogText().find("[INFO] [COSMO] installation required \n"), std::string::npos);

  WriteFakeProgram(Bin("xdg-open"), 1);
  EXPECT_EQ(StartCosmo(Services(), {"user", "pw", "e"}).text(), "exit status 1");
  EXPECT_NE(LogText().find("[WARNING] [COSMO] unable to open installation page exit status 1 \n"),
            std::string::npos);
}

}  // namespace
}  // namespace halvane::cosmo
