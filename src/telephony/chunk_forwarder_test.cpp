#include "telephony/chunk_forwarder.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>

#include "support/held_calls.h"
#include "support/limited_threads.h"

namespace halvane::telephony {
namespace {

using namespace std::chrono_literals;

// Opens the webhook when a test ends early, before the forwarder joins its
// tasks (declared after the forwarder).
struct OpenAtEnd {
  support::HeldCalls& webhook;
  ~OpenAtEnd() { webhook.Open(); }
};

TEST(ChunkForwarder, RunsExchangesSideBySideUpToTheLimitAndQueuesTheRest) {
  support::HeldCalls webhook;
  std::atomic<int> started{0};
  base::BlockingPool pool({.start_thread = support::StartsOnly(100, &started)});
  ChunkForwarder forwarder(webhook.Handler(), pool, {2, 8});
  OpenAtEnd at_end{webhook};
  for (const char* chunk : {"a;", "b;", "c;"}) ASSERT_TRUE(forwarder.Post(chunk).ok());
  ASSERT_TRUE(webhook.WaitRunning(2));
  webhook.Open();
  EXPECT_EQ((std::vector<std::string>{"a;", "b;", "c;"}), webhook.WaitEndedSorted(3));
  EXPECT_EQ(2, started);
}

TEST(ChunkForwarder, DropsAChunkWhenTheQueueIsFull) {
  support::HeldCalls webhook;
  base::BlockingPool pool;
  ChunkForwarder forwarder(webhook.Handler(), pool, {1, 1});
  OpenAtEnd at_end{webhook};
  ASSERT_TRUE(forwarder.Post("a;").ok());
  ASSERT_TRUE(webhook.WaitRunning(1));
  ASSERT_TRUE(forwarder.Post("b;").ok());
  base::Status full = forwarder.Post("c;");
  ASSERT_FALSE(full.ok());
  EXPECT_EQ("FritzBox phone monitor dropped a chunk: forwarding queue full", full.text());
  webhook.Open();
  EXPECT_EQ((std::vector<std::string>{"a;", "b;"}), webhook.WaitEndedSorted(2));
}

TEST(ChunkForwarder, AFailedTaskStartDropsTheChunkOnlyWhenNoTaskRuns) {
  {
    support::HeldCalls webhook;
    base::BlockingPool pool({.start_thread = support::StartsOnly(0)});
    ChunkForwarder forwarder(webhook.Handler(), pool, {4, 8});
    base::Status none = forwarder.Post("a;");
    ASSERT_FALSE(none.ok());
    EXPECT_EQ(
        "FritzBox phone monitor dropped a chunk: cannot start a forwarding task: Resource temporarily unavailable",
        none.text());
    // Later chunks get another chance at a task.
    EXPECT_FALSE(forwarder.Post("b;").ok());
  }
  {
    support::HeldCalls webhook;
    base::BlockingPool pool({.start_thread = support::StartsOnly(1)});
    ChunkForwarder forwarder(webhook.Handler(), pool, {4, 8});
    OpenAtEnd at_end{webhook};
    ASSERT_TRUE(forwarder.Post("a;").ok());
    ASSERT_TRUE(webhook.WaitRunning(1));
    EXPECT_TRUE(forwarder.Post("b;").ok());  // waits for the one task
    webhook.Open();
    EXPECT_EQ((std::vector<std::string>{"a;", "b;"}), webhook.WaitEndedSorted(2));
  }
}

}  // namespace
}  // namespace halvane::telephony
