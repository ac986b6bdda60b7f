#include "websocket/client.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "support/log_capture.h"
#include "websocket/test_channel.h"

namespace halvane::websocket {
namespace {

TEST(ClientTest, RelaysBetweenPagesWhileBroadcastsAreWritten) {
  support::LogCapture log;
  TestChannel channel;
  Page& a = channel.connect();
  Page& b = channel.connect();
  constexpr int kEach = 200;
  // Page a sends while the hub writes broadcasts to both pages; nothing is
  // read until both are done.
  std::thread sender([&] {
    for (int i = 0; i < kEach; ++i) a.send("  from a\n" + std::to_string(i) + "\n");
  });
  for (int i = 0; i < kEach; ++i) ASSERT_TRUE(channel.hub().Broadcast("hub " + std::to_string(i)));
  sender.join();
  for (Page* page : {&a, &b}) {
    int from_a = 0, from_hub = 0;
    while (from_a + from_hub < 2 * kEach) {
      std::vector<std::string> messages = page->read();
      ASSERT_FALSE(messages.empty());
      for (const std::string& m : messages) {
        if (m == "from a " + std::to_string(from_a)) ++from_a;
        else if (m == "hub " + std::to_string(from_hub)) ++from_hub;
        else FAIL() << "unexpected or out of order: " << m;
      }
    }
  }
  EXPECT_TRUE(log.has("[INFO] Reached 2 by broadcast "));
}

TEST(ClientTest, PageThatNeverAnswersPingsIsDropped) {
  TestChannel channel;
  SetTimingForTest({std::chrono::seconds(10), std::chrono::milliseconds(1500), std::chrono::milliseconds(200)});
  Page& answering = channel.connect();
  channel.connect();  // reads nothing, so it never answers a ping
  // Pongs go out while a read waits; the silent page goes after the pong wait.
  const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < until) answering.read(0.2);
  EXPECT_EQ(channel.hub().registered(), 1);
  ASSERT_TRUE(channel.hub().Broadcast("still here"));
  EXPECT_EQ(answering.read(), std::vector<std::string>{"still here"});
}

}  // namespace
}  // namespace halvane::websocket
