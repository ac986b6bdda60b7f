#include "websocket/hub.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "support/log_capture.h"
#include "websocket/test_hub.h"
#include "websocket/timing.h"

namespace halvane::websocket {
namespace {

std::shared_ptr<SendQueue> page() { return std::make_shared<SendQueue>(kSendQueueSize, [] {}); }

void registerPage(Hub& hub, const std::shared_ptr<SendQueue>& send) {
  const int before = hub.registered();
  hub.registerClient(send, nullptr);
  ASSERT_TRUE(eventually([&] { return hub.registered() == before + 1; }));
}

// Everything the page has been given so far; waits until there are `count`.
std::vector<std::string> received(SendQueue& send, size_t count) {
  std::vector<std::string> out;
  eventually([&] {
    for (const Message& m : send.TakeAll().texts) out.push_back(*m);
    return out.size() >= count;
  });
  return out;
}

TEST(HubTest, BroadcastWithoutPagesQueuesNothing) {
  support::LogCapture log;
  Hub& hub = startedHub();
  EXPECT_FALSE(hub.Broadcast("data"));
  EXPECT_EQ(log.lines(), std::vector<std::string>{"[INFO] Nobody reached by broadcast "});
}

TEST(HubTest, BroadcastReachesEveryPageUnchanged) {
  support::LogCapture log;
  Hub& hub = startedHub();
  auto a = page(), b = page();
  registerPage(hub, a);
  registerPage(hub, b);
  EXPECT_TRUE(hub.Broadcast(" line\nfeed "));
  EXPECT_EQ(received(*a, 1), std::vector<std::string>{" line\nfeed "});
  EXPECT_EQ(received(*b, 1), std::vector<std::string>{" line\nfeed "});
  EXPECT_TRUE(log.has("[INFO] Reached 2 by broadcast "));
}

TEST(HubTest, PageWithFullQueueIsDroppedWhileOthersKeepReceiving) {
  support::LogCapture log;
  Hub& hub = startedHub();
  auto slow = page(), fast = page();
  registerPage(hub, slow);
  registerPage(hub, fast);
  std::vector<std::string> got;
  for (size_t i = 0; i <= kSendQueueSize; ++i) {
    ASSERT_TRUE(hub.Broadcast(std::to_string(i)));
    auto more = received(*fast, 1);
    got.insert(got.end(), more.begin(), more.end());
  }
  ASSERT_TRUE(eventually([&] { return hub.registered() == 1; }));
  // The pass that found the queue full still counted the slow page.
  EXPECT_TRUE(log.has("[INFO] Reached 2 by broadcast "));
  EXPECT_EQ(got.size(), kSendQueueSize + 1);
  SendQueue::Batch batch = slow->TakeAll();
  EXPECT_EQ(batch.texts.size(), kSendQueueSize);
  EXPECT_EQ(*batch.texts.back(), std::to_string(kSendQueueSize - 1));
  EXPECT_TRUE(slow->TakeAll().closed);
  EXPECT_TRUE(hub.Broadcast("after"));
  EXPECT_EQ(received(*fast, 1), std::vector<std::string>{"after"});
}

TEST(HubTest, UnregisterClosesTheQueueOfARegisteredPageOnly) {
  Hub& hub = startedHub();
  auto known = page(), unknown = page();
  registerPage(hub, known);
  hub.unregisterClient(unknown, nullptr);
  hub.unregisterClient(known, nullptr);
  ASSERT_TRUE(eventually([&] { return hub.registered() == 0; }));
  EXPECT_TRUE(known->TakeAll().closed);
  EXPECT_FALSE(unknown->TakeAll().closed);
}

Message text(const std::string& s) { return std::make_shared<const std::string>(s); }

TEST(HubTest, RelaysAreHeldUntilAFlushAndGoOutJoined) {
  Hub& hub = startedHub();
  auto early = page(), late = page();
  registerPage(hub, early);
  hub.relay(text("a"), nullptr);
  hub.relay(text("b"), nullptr);
  // What was relayed before a page registered is not its to receive.
  registerPage(hub, late);
  hub.relay(text("c"), nullptr);
  hub.flush();
  EXPECT_EQ(received(*early, 2), (std::vector<std::string>{"a\nb", "c"}));
  EXPECT_EQ(received(*late, 1), std::vector<std::string>{"c"});
}

TEST(HubTest, RelaysAreReleasedWithoutAFlushOnceEnoughAreHeld) {
  Hub& hub = startedHub();
  auto p = page();
  registerPage(hub, p);
  std::string expected;
  for (size_t i = 0; i < kMostHeldRelays; ++i) {
    hub.relay(text(std::to_string(i)), nullptr);
    expected += (i ? "\n" : "") + std::to_string(i);
  }
  EXPECT_EQ(received(*p, 1), std::vector<std::string>{expected});
}

TEST(HubTest, PageWithRoomForPartOfTheHeldRelaysGetsThatPartAndIsDropped) {
  Hub& hub = startedHub();
  auto small = std::make_shared<SendQueue>(3, [] {}), other = page();
  registerPage(hub, small);
  registerPage(hub, other);
  ASSERT_TRUE(hub.Broadcast("first"));
  for (const char* m : {"x", "y", "z"}) hub.relay(text(m), nullptr);
  hub.flush();
  ASSERT_TRUE(eventually([&] { return hub.registered() == 1; }));
  SendQueue::Batch batch = small->TakeAll();
  std::vector<std::string> got;
  for (const Message& m : batch.texts) got.push_back(*m);
  EXPECT_EQ(got, (std::vector<std::string>{"first", "x", "y"}));
  EXPECT_TRUE(small->TakeAll().closed);
  EXPECT_EQ(received(*other, 2), (std::vector<std::string>{"first", "x\ny\nz"}));
}

TEST(SendQueueTest, WakesAWaitingWriterOnceAndKeepsOrder) {
  int wakes = 0;
  SendQueue send(2, [&] { ++wakes; });
  EXPECT_TRUE(send.TakeAll().texts.empty());  // the writer now waits
  EXPECT_TRUE(send.Offer(std::make_shared<const std::string>("a")));
  EXPECT_TRUE(send.Offer(std::make_shared<const std::string>("b")));
  EXPECT_FALSE(send.Offer(std::make_shared<const std::string>("c")));  // full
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
