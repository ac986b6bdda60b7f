#include "websocket/hub.h"

#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <memory>
#include <string>
#include <vector>

#include <boost/asio/post.hpp>

#include "websocket/test_hub.h"
#include "websocket/timing.h"

namespace halvane::websocket {
namespace {

std::shared_ptr<SendQueue> NewPage() {
  return std::make_shared<SendQueue>(kSendQueueSize, [] {});
}

void RegisterPage(Hub& hub, const std::shared_ptr<SendQueue>& send) {
  const int before = hub.Registered();
  hub.RegisterClient(send, nullptr);
  ASSERT_TRUE(support::WaitUntil([&] { return hub.Registered() == before + 1; }));
}

// Everything the page has been given so far; waits until there are `count`.
std::vector<std::string> Received(SendQueue& send, size_t count) {
  std::vector<std::string> out;
  support::WaitUntil([&] {
    for (const Message& m : send.TakeAll().texts) out.push_back(*m);
    return out.size() >= count;
  });
  return out;
}

TEST(HubTest, BroadcastWithoutPagesQueuesNothing) {
  TestHub test;
  Hub& hub = test.hub;
  support::LogCapture& log = test.services.Log();
  EXPECT_FALSE(hub.Broadcast("data"));
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"[INFO] Nobody reached by broadcast "});
}

TEST(HubTest, BroadcastReachesEveryPageUnchanged) {
  TestHub test;
  Hub& hub = test.hub;
  support::LogCapture& log = test.services.Log();
  auto a = NewPage(), b = NewPage();
  RegisterPage(hub, a);
  RegisterPage(hub, b);
  EXPECT_TRUE(hub.Broadcast(" line\nfeed "));
  EXPECT_EQ(Received(*a, 1), std::vector<std::string>{" line\nfeed "});
  EXPECT_EQ(Received(*b, 1), std::vector<std::string>{" line\nfeed "});
  EXPECT_TRUE(log.Has("[INFO] Reached 2 by broadcast "));
}

TEST(HubTest, PageWithFullQueueIsDroppedWhileOthersKeepReceiving) {
  TestHub test;
  Hub& hub = test.hub;
  support::LogCapture& log = test.services.Log();
  auto slow = NewPage(), fast = NewPage();
  RegisterPage(hub, slow);
  RegisterPage(hub, fast);
  std::vector<std::string> got;
  for (size_t i = 0; i <= kSendQueueSize; ++i) {
    ASSERT_TRUE(hub.Broadcast(std::to_string(i)));
    auto more = Received(*fast, 1);
    got.insert(got.end(), more.begin(), more.end());
  }
  ASSERT_TRUE(support::WaitUntil([&] { return hub.Registered() == 1; }));
  // The pass that found the queue full still counted the slow page.
  EXPECT_TRUE(log.Has("[INFO] Reached 2 by broadcast "));
  EXPECT_EQ(got.size(), kSendQueueSize + 1);
  SendQueue::Batch batch = slow->TakeAll();
  EXPECT_EQ(batch.texts.size(), kSendQueueSize);
  EXPECT_EQ(*batch.texts.back(), std::to_string(kSendQueueSize - 1));
  EXPECT_TRUE(slow->TakeAll().closed);
  EXPECT_TRUE(hub.Broadcast("after"));
  EXPECT_EQ(Received(*fast, 1), std::vector<std::string>{"after"});
}

TEST(HubTest, UnregisterClosesTheQueueOfARegisteredPageOnly) {
  TestHub test;
  Hub& hub = test.hub;
  auto known = NewPage(), unknown = NewPage();
  RegisterPage(hub, known);
  hub.UnregisterClient(unknown, nullptr);
  hub.UnregisterClient(known, nullptr);
  ASSERT_TRUE(support::WaitUntil([&] { return hub.Registered() == 0; }));
  EXPECT_TRUE(known->TakeAll().closed);
  EXPECT_FALSE(unknown->TakeAll().closed);
}

Message Text(const std::string& s) { return std::make_shared<const std::string>(s); }

TEST(HubTest, RelaysAreHeldUntilAFlushAndGoOutJoined) {
  TestHub test;
  Hub& hub = test.hub;
  auto early = NewPage(), late = NewPage();
  RegisterPage(hub, early);
  hub.Relay(Text("a"), nullptr);
  hub.Relay(Text("b"), nullptr);
  // What was relayed before a page registered is not its to receive.
  RegisterPage(hub, late);
  hub.Relay(Text("c"), nullptr);
  hub.Flush();
  // Registering `late` released "a" and "b" to `early` as one text before `late` joined the set;
  // the flush then gave "c" to both.
  EXPECT_EQ(Received(*early, 2), (std::vector<std::string>{"a\nb", "c"}));
  EXPECT_EQ(Received(*late, 1), std::vector<std::string>{"c"});
}

TEST(HubTest, RelaysAreReleasedWithoutAFlushOnceEnoughAreHeld) {
  TestHub test;
  Hub& hub = test.hub;
  auto p = NewPage();
  RegisterPage(hub, p);
  std::string expected;
  // The last Relay fills the batch, and the hub releases it at once as one text. The page needs
  // room for kMostHeldRelays messages, since Offer counts each joined message.
  for (size_t i = 0; i < kMostHeldRelays; ++i) {
    hub.Relay(Text(std::to_string(i)), nullptr);
    expected += (i ? "\n" : "") + std::to_string(i);
  }
  EXPECT_EQ(Received(*p, 1), std::vector<std::string>{expected});
}

TEST(HubTest, PageWithRoomForPartOfTheHeldRelaysGetsThatPartAndIsDropped) {
  TestHub test;
  Hub& hub = test.hub;
  auto small = std::make_shared<SendQueue>(3, [] {}), other = NewPage();
  RegisterPage(hub, small);
  RegisterPage(hub, other);
  ASSERT_TRUE(hub.Broadcast("first"));
  for (const char* m : {"x", "y", "z"}) hub.Relay(Text(m), nullptr);
  hub.Flush();
  ASSERT_TRUE(support::WaitUntil([&] { return hub.Registered() == 1; }));
  SendQueue::Batch batch = small->TakeAll();
  std::vector<std::string> got;
  for (const Message& m : batch.texts) got.push_back(*m);
  EXPECT_EQ(got, (std::vector<std::string>{"first", "x", "y"}));
  EXPECT_TRUE(small->TakeAll().closed);
  EXPECT_EQ(Received(*other, 2), (std::vector<std::string>{"first", "x\ny\nz"}));
}

TEST(HubTest, StoppedHubTakesHandOversOnTheSendersThread) {
  TestHub test;
  Hub& hub = test.hub;
  auto p = NewPage();
  RegisterPage(hub, p);
  hub.Stop();
  hub.Stop();
  // Nothing would wake a task now: a broadcast that waited for one would hang.
  EXPECT_TRUE(hub.Broadcast("after stop"));
  EXPECT_EQ(Received(*p, 1), std::vector<std::string>{"after stop"});
  // With the task gone this runs entirely on the test's own thread, so the count can be checked
  // without waiting.
  hub.UnregisterClient(p, nullptr);
  EXPECT_EQ(hub.Registered(), 0);
}

TEST(HubTest, BroadcastOnTheNetworkThreadNeverWaitsForTheStrand) {
  TestHub test;  // one network thread, as in the App
  Hub& hub = test.hub;
  auto p = NewPage();
  RegisterPage(hub, p);
  std::promise<void> flushed, broadcast;
  boost::asio::post(test.network.Io(), [&] {
    flushed.get_future().wait();
    // The strand's turn is queued behind this handler, on this very thread:
    // a broadcast that waited for it here would never return.
    EXPECT_TRUE(hub.Broadcast("from the network"));
    broadcast.set_value();
  });
  hub.Flush();
  flushed.set_value();
  ASSERT_EQ(std::future_status::ready, broadcast.get_future().wait_for(std::chrono::seconds(10)));
  EXPECT_EQ(Received(*p, 1), std::vector<std::string>{"from the network"});
}

TEST(SendQueueTest, WakesAWaitingWriterOnceAndKeepsOrder) {
  int wakes = 0;
  SendQueue send(2, [&] { ++wakes; });
  EXPECT_TRUE(send.TakeAll().texts.empty());  // the writer now waits
  EXPECT_TRUE(send.Offer(std::make_shared<const std::string>("a")));
  EXPECT_TRUE(send.Offer(std::make_shared<const std::string>("b")));
  EXPECT_FALSE(send.Offer(std::make_shared<const std::string>("c")));  // full
  // The first Offer cleared the writer's request for a wake-up, so the second found nobody
  // waiting; the third was refused before reaching that step.
  EXPECT_EQ(wakes, 1);
  SendQueue::Batch batch = send.TakeAll();
  ASSERT_EQ(batch.texts.size(), 2u);
  EXPECT_EQ(*batch.texts[0] + *batch.texts[1], "ab");
  EXPECT_FALSE(batch.closed);
}

TEST(SendQueueTest, CloseHandsOutWhatIsQueuedFirst) {
  int wakes = 0;
  SendQueue send(4, [&] { ++wakes; });
  EXPECT_TRUE(send.Offer(std::make_shared<const std::string>("last")));
  send.Close();
  EXPECT_FALSE(send.Offer(std::make_shared<const std::string>("late")));
  EXPECT_EQ(wakes, 0);  // nobody was waiting
  SendQueue::Batch batch = send.TakeAll();
  EXPECT_EQ(batch.texts.size(), 1u);
  EXPECT_FALSE(batch.closed);
  EXPECT_TRUE(send.TakeAll().closed);
}

}  // namespace
}  // namespace halvane::websocket
