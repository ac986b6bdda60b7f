#include "websocket/client.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "websocket/test_channel.h"

namespace halvane::websocket {
namespace {

TEST(ClientTest, RelaysBetweenPagesWhileBroadcastsAreWritten) {
  TestChannel channel;
  Page& a = channel.Connect();
  Page& b = channel.Connect();
  constexpr int kEach = 200;
  // Page a sends while the hub writes broadcasts to both pages; nothing is
  // read until both are done.
  std::thread sender([&] {
    for (int i = 0; i < kEach; ++i) a.Send("  from a\n" + std::to_string(i) + "\n");
  });
  for (int i = 0; i < kEach; ++i) ASSERT_TRUE(channel.ServingHub().Broadcast("hub " + std::to_string(i)));
  sender.join();
  for (Page* page : {&a, &b}) {
    int from_a = 0, from_hub = 0;
    while (from_a + from_hub < 2 * kEach) {
      std::vector<std::string> messages = page->Read();
      ASSERT_FALSE(messages.empty());
      for (const std::string& m : messages) {
        if (m == "from a " + std::to_string(from_a))
          ++from_a;
        else if (m == "hub " + std::to_string(from_hub))
          ++from_hub;
        else
          FAIL() << "unexpected or out of order: " << m;
      }
    }
  }
  EXPECT_TRUE(channel.Services().Log().Has("[INFO] Reached 2 by broadcast "));
}

TEST(ClientTest, PageThatNeverAnswersPingsIsDroppedAfterThePongWait) {
  using std::chrono::milliseconds;
  constexpr milliseconds kPongWait{600};
  TestChannel channel(Timing{std::chrono::seconds(10), kPongWait, milliseconds(200)});
  Hub& hub = channel.ServingHub();
  Page& answering = channel.Connect();
  Page& silent = channel.Connect();  // reads nothing, so it never answers a ping
  // Pongs go out while a read waits; the silent page goes after the pong wait.
  const auto dropped_by = std::chrono::steady_clock::now() + 5 * kPongWait;
  while (hub.Registered() == 2 && std::chrono::steady_clock::now() < dropped_by) answering.Read(0.05);
  ASSERT_EQ(hub.Registered(), 1);
  // Its connection has been ended, not merely left alone.
  for (int i = 0; i < 20 && !silent.Ended(); ++i) silent.Read(0.5);
  EXPECT_TRUE(silent.Ended());
  // The page that answers lives on through more than two pong waits, kept by its pongs.
  const auto until = std::chrono::steady_clock::now() + 3 * kPongWait;
  while (std::chrono::steady_clock::now() < until) answering.Read(0.05);
  EXPECT_EQ(hub.Registered(), 1);
  ASSERT_TRUE(hub.Broadcast("still here"));
  std::vector<std::string> messages = answering.Read();
  while (!messages.empty() && messages.back() != "still here") messages = answering.Read();
  EXPECT_EQ(messages, std::vector<std::string>{"still here"});
  EXPECT_TRUE(channel.Services().Log().Has("[INFO] Reached 1 by broadcast "));
  // Pages the channel drops itself are no news in the log.
  for (const std::string& line : channel.Services().Log().Lines()) EXPECT_NE(line.rfind("error: ", 0), 0u) << line;
}

}  // namespace
}  // namespace halvane::websocket
