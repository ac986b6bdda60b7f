#include "targets/amadeus_client/amadeus_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "config/configuration.h"
#include "support/log_capture.h"
#include "websocket/test_hub.h"
#include "websocket/timing.h"

namespace halvane::amadeus_client {
namespace {

using websocket::SendQueue;

class AmadeusClientTest : public ::testing::Test {
 protected:
  void SetUp() override { config::InitConfig("1.0"); }

  std::shared_ptr<SendQueue> connectPage() {
    auto page = std::make_shared<SendQueue>(websocket::kSendQueueSize, [] {});
    const int before = hub_.registered();
    hub_.registerClient(page, nullptr);
    EXPECT_TRUE(websocket::eventually([&] { return hub_.registered() == before + 1; }));
    return page;
  }

  std::vector<std::string> received(SendQueue& page) {
    std::vector<std::string> out;
    for (const auto& m : page.TakeAll().texts) out.push_back(*m);
    return out;
  }

  websocket::Hub& hub_ = websocket::startedHub();
  std::vector<bool> starts_;
  support::LogCapture log_;
};

TEST_F(AmadeusClientTest, ConnectedPageGetsTheDataWithoutAStart) {
  auto page = connectPage();
  AmadeusClient target(hub_, [&](bool open) { starts_.push_back(open); });
  EXPECT_FALSE(target.Handle("token", "<booking>\n</booking>"));
  EXPECT_TRUE(starts_.empty());
  EXPECT_TRUE(websocket::eventually([&] { return !page->TakeAll().texts.empty(); }));
}

TEST_F(AmadeusClientTest, PageThatConnectsAfterTheStartGetsTheSecondBroadcast) {
  std::shared_ptr<SendQueue> page;
  AmadeusClient target(hub_, [&](bool open) {
    starts_.push_back(open);
    page = connectPage();
  });
  EXPECT_FALSE(target.Handle("", "data"));
  EXPECT_EQ(starts_, std::vector<bool>{true});
  std::vector<std::string> got;
  EXPECT_TRUE(websocket::eventually([&] {
    got = received(*page);
    return !got.empty();
  }));
  EXPECT_EQ(got, std::vector<std::string>{"data"});
  EXPECT_EQ(log_.lines(),
            (std::vector<std::string>{"[INFO] Nobody reached by broadcast ", "[INFO] Reached 1 by broadcast "}));
}

TEST_F(AmadeusClientTest, NoPageAfterTheWaitIs404) {
  config::Config().Update([](config::ConfigValues& v) { v.start_amadeus_on_demand = false; });
  AmadeusClient target(hub_, [&](bool open) { starts_.push_back(open); });
  std::optional<targets::Error> error = target.Handle("", "data");
  ASSERT_TRUE(error);
  EXPECT_EQ(error->Code, 404);
  EXPECT_EQ(error->Text, "Unable to connect to local Amadeus bridge");
  EXPECT_EQ(starts_, std::vector<bool>{false});
  EXPECT_EQ(log_.lines(),
            (std::vector<std::string>{"[INFO] Nobody reached by broadcast ", "[INFO] Nobody reached by broadcast "}));
}

}  // namespace
}  // namespace halvane::amadeus_client
