#include "targets/amadeus_client/amadeus_client.h"

#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <vector>

#include "websocket/test_hub.h"
#include "websocket/timing.h"

namespace halvane::amadeus_client {
namespace {

using websocket::SendQueue;

class AmadeusClientTest : public ::testing::Test {
 protected:
  // The bridge wait, short: the cases only need it to pass.
  static constexpr std::chrono::milliseconds kWait{100};

  // The callback captures the fixture through `this`, so the target must not outlive the test
  // body.
  AmadeusClient NewTarget() {
    return AmadeusClient(
        test_.services.Services(), hub_, [this](bool open) { starts_.push_back(open); }, kWait);
  }

  std::shared_ptr<SendQueue> ConnectPage() {
    auto page = std::make_shared<SendQueue>(websocket::kSendQueueSize, [] {});
    const int before = hub_.Registered();
    hub_.RegisterClient(page, nullptr);
    EXPECT_TRUE(support::WaitUntil([&] { return hub_.Registered() == before + 1; }));
    return page;
  }

  std::vector<std::string> Received(SendQueue& page) {
    std::vector<std::string> out;
    for (const auto& m : page.TakeAll().texts) out.push_back(*m);
    return out;
  }

  websocket::TestHub test_;
  websocket::Hub& hub_ = test_.hub;
  std::vector<bool> starts_;
};

TEST_F(AmadeusClientTest, ConnectedPageGetsTheDataWithoutAStart) {
  auto page = ConnectPage();
  AmadeusClient target = NewTarget();
  EXPECT_FALSE(target.Handle("token", "<booking>\n</booking>"));
  EXPECT_TRUE(starts_.empty());
  EXPECT_TRUE(support::WaitUntil([&] { return !page->TakeAll().texts.empty(); }));
}

TEST_F(AmadeusClientTest, PageThatConnectsAfterTheStartGetsTheSecondBroadcast) {
  std::shared_ptr<SendQueue> page;
  AmadeusClient target(
      test_.services.Services(), hub_,
      [&](bool open) {
        starts_.push_back(open);
        page = ConnectPage();
      },
      kWait);
  EXPECT_FALSE(target.Handle("", "data"));
  EXPECT_EQ(starts_, std::vector<bool>{true});
  std::vector<std::string> got;
  EXPECT_TRUE(support::WaitUntil([&] {
    got = Received(*page);
    return !got.empty();
  }));
  EXPECT_EQ(got, std::vector<std::string>{"data"});
  EXPECT_EQ(test_.services.Log().Lines(),
            (std::vector<std::string>{"[INFO] Nobody reached by broadcast ", "[INFO] Reached 1 by broadcast "}));
}

TEST_F(AmadeusClientTest, NoPageAfterTheWaitIs404) {
  // With the on-demand start off the callback still runs, but gets false. No page registers, so
  // both broadcasts miss.
  test_.services.Configuration().Update([](config::ConfigValues& v) { v.start_amadeus_on_demand = false; });
  AmadeusClient target = NewTarget();
  std::optional<targets::Error> error = target.Handle("", "data");
  ASSERT_TRUE(error);
  EXPECT_EQ(error->http_code, 404);
  EXPECT_EQ(error->status.text(), "Unable to connect to local Amadeus bridge");
  EXPECT_EQ(starts_, std::vector<bool>{false});
  EXPECT_EQ(test_.services.Log().Lines(), (std::vector<std::string>{"[INFO] Nobody reached by broadcast ",
                                                                    "[INFO] Nobody reached by broadcast "}));
}

}  // namespace
}  // namespace halvane::amadeus_client
