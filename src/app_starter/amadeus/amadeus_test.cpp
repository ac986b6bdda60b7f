#include "app_starter/amadeus/amadeus.h"

#include <algorithm>
#include <fstream>

#include "app_starter/test_starter_world.h"

namespace halvane::amadeus {
namespace {

using AmadeusTest = app_starter::StarterTest;

TEST_F(AmadeusTest, EachStartRunsTheBrowserWithOnlyTheBridgeAddress) {
  support::WriteFakeProgram(Bin("browser"), 0);
  EXPECT_TRUE(Start(Services(), true).ok());
  EXPECT_TRUE(Start(Services(), false).ok());
  // The two tasks may run in either order, so the calls are sorted. The address with "&open=true"
  // comes first because "&" sorts before the closing "]".
  std::vector<std::string> calls = WaitForCalls(Bin("browser"), 2);
  std::sort(calls.begin(), calls.end());
  EXPECT_EQ(calls, (std::vector<std::string>{
                       "[https://local.halvane.test:14999/amadeus-bridge?port=14999&open=true]",
                       "[https://local.halvane.test:14999/amadeus-bridge?port=14999]",
                   }));

  // The port is read at each call, and 443 is written out although it is the HTTPS default.
  services_->Configuration().Update([](config::ConfigValues& v) { v.https_port = 443; });
  EXPECT_EQ(BridgeAddress(Services(), false), "https://local.halvane.test:443/amadeus-bridge?port=443");
}

TEST_F(AmadeusTest, FailingBrowserIsLoggedByTheTask) {
  support::WriteFakeProgram(Bin("browser"), 3, {.wait_for = Bin("release")});
  ASSERT_TRUE(Start(Services(), true).ok());
  // The call has returned while the browser still runs: nothing is logged yet.
  EXPECT_EQ(WaitForCalls(Bin("browser"), 1).size(), 1u);
  EXPECT_EQ(LogText().find("[AMADEUS]"), std::string::npos);
  std::ofstream(Bin("release")) << "";
  EXPECT_TRUE(support::WaitUntil([this] { return LogText().find("[AMADEUS]") != std::string::npos; }));
  EXPECT_NE(LogText().find("[INFO] starting local amadeus bridge.. https://local.halvane.test:14999/"
                           "amadeus-bridge?port=14999&open=true \n"),
            std::string::npos);
  EXPECT_NE(LogText().find("[WARNING] [AMADEUS] Unable to start local Amadeus bridge exit status 3 \n"),
            std::string::npos)
      << LogText();
}

}  // namespace
}  // namespace halvane::amadeus
