/*
 * Drives a real TcpServer over loopback sockets and checks which deliveries reach the handler,
 * which connections close and what is logged. Start opens the server, Peer plays the local
 * program, and the handler is either the Recorder's or one that blocks until the test lets it go.
 * Handlers run on pool threads, so the tests wait for an event before they check its result. The
 * intake logs a dropped delivery before it closes the connection, so once the peer sees the close,
 * the log can be checked.
 */
#include "server/tcp_server.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <future>
#include <system_error>
#include <thread>

#include "base/blocking_pool.h"
#include "base/mutex.h"
#include "support/held_calls.h"
#include "support/io_threads.h"
#include "support/log_capture.h"
#include "support/loopback_client.h"

namespace halvane::server {
namespace {

// Records each delivery handed over.
class Recorder {
 public:
  // The function keeps a pointer to this recorder, so the recorder must outlive the server that
  // calls it.
  DeliveryHandler Handler() {
    return [this](const std::string& text) {
      base::MutexLock lock(&mutex_);
      texts_.push_back(text);
      arrived_.SignalAll();
    };
  }

  bool WaitFor(size_t count) {
    base::MutexLock lock(&mutex_);
    // One deadline covers the whole wait; deliveries that arrive meanwhile do not extend it.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (texts_.size() < count) {
      // A delivery may come in just as the time runs out, so the count decides, not the timeout.
      if (!arrived_.WaitUntil(&mutex_, deadline)) return texts_.size() >= count;
    }
    return true;
  }

  std::vector<std::string> Texts() {
    base::MutexLock lock(&mutex_);
    return texts_;
  }

 private:
  base::Mutex mutex_;
  base::CondVar arrived_;
  std::vector<std::string> texts_ GUARDED_BY(mutex_);
};

// A client connection to the intake on 127.0.0.1.
class Peer {
 public:
  explicit Peer(int port) : client_(port) {}

  bool Connected() const { return client_.Connected(); }

  // Writes the data and ends the sending side; false when a write fails.
  bool Deliver(const std::string& data) { return client_.Send(data) && client_.EndSending(); }

  // Leaves the sending side open, so the intake goes on reading and hands nothing over until
  // EndSending.
  bool Send(const std::string& data) { return client_.Send(data); }

  bool EndSending() { return client_.EndSending(); }

  // Waits up to 10 s for the intake to close the connection; gives what was
  // received before, or nullopt when the connection is still open.
  std::optional<std::string> WaitForClose() { return client_.ReadToEnd(std::chrono::seconds(10)); }

  // True when the intake has not closed the connection within a short look.
  bool StillOpen() { return client_.Quiet(std::chrono::milliseconds(100)); }

 private:
  support::LoopbackClient client_;
};

class TcpServerTest : public testing::Test {
 protected:
  void Start(Limits limits, IntakeCapacity capacity = {}) { Start(recorder_.Handler(), limits, capacity); }

  void Start(DeliveryHandler handler, Limits limits, IntakeCapacity capacity) {
    server_ = std::make_unique<TcpServer>(io_.Io(), pool_, log_.Log(), std::move(handler), limits, capacity);
    // Port 0 lets the system pick a free port, which Port reads back for the peers.
    ASSERT_TRUE(server_->Open("127.0.0.1:0").ok());
  }

  int Port() { return server_->Port(); }

  support::LogCapture log_;
  Recorder recorder_;
  base::BlockingPool pool_;
  support::IoThreads io_;
  // Declared last, so destroyed first: its destructor stops the intake while the log, recorder,
  // pool and I/O context it uses still exist.
  std::unique_ptr<TcpServer> server_;
};

TEST_F(TcpServerTest, DeliveryReachesTheHandlerWholeAndPeerGetsNothingBack) {
  Start(Limits{});
  // The empty text is a delivery too, since an end of stream without bytes is handed over. The
  // 200003 bytes exceed the largest single read of 65536, so they arrive in several parts.
  const std::string cases[] = {"<x>irisplus</x>", "", std::string(200000, 'x') + "end", std::string("a\0b", 3)};
  size_t delivered = 0;
  for (const std::string& data : cases) {
    Peer peer(Port());
    ASSERT_TRUE(peer.Connected());
    ASSERT_TRUE(peer.Deliver(data));
    EXPECT_EQ("", peer.WaitForClose()) << data.size();
    // The count runs on over the cases, as the recorder keeps what it got. With one peer at a
    // time, the last text belongs to this case.
    ASSERT_TRUE(recorder_.WaitFor(++delivered));
    EXPECT_EQ(data, recorder_.Texts().back()) << data.size();
  }
  EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(TcpServerTest, DeliveryOverTheSizeLimitIsDropped) {
  // With a limit of 1000 the first read has room for 1001 bytes: 1000 pass and leave room for one
  // more, while 1001 are over the limit. The idle time of 0 sets no timer.
  Start(Limits{1000, std::chrono::seconds(0)});
  Peer at_limit(Port());
  ASSERT_TRUE(at_limit.Deliver(std::string(1000, 'a')));
  ASSERT_TRUE(at_limit.WaitForClose());
  Peer over(Port());
  over.Deliver(std::string(1001, 'b'));  // may fail once the intake has closed
  ASSERT_TRUE(over.WaitForClose());

  ASSERT_TRUE(recorder_.WaitFor(1));
  EXPECT_EQ(std::vector<std::string>{std::string(1000, 'a')}, recorder_.Texts());
  std::vector<std::string> lines = log_.Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(0u, lines.back().find("[WARNING] [TCP INTAKE] delivery dropped: more than 1000 bytes from 127.0.0.1:"))
      << lines.back();
}

TEST_F(TcpServerTest, SilentPeerHoldsOnlyItsOwnConnectionUntilItsIdleTimeEnds) {
  // Two seconds is well above the 100 ms of StillOpen and well below the 10 s of WaitForClose, so
  // both checks have a margin.
  Start(Limits{0, std::chrono::seconds(2)});
  Peer silent(Port());
  ASSERT_TRUE(silent.Send("half a deliv"));
  Peer other(Port());
  ASSERT_TRUE(other.Deliver("whole delivery"));
  ASSERT_TRUE(recorder_.WaitFor(1));
  EXPECT_TRUE(silent.StillOpen());

  ASSERT_TRUE(silent.WaitForClose());
  EXPECT_EQ(std::vector<std::string>{"whole delivery"}, recorder_.Texts());
  std::vector<std::string> lines = log_.Lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(0u, lines.back().find("[WARNING] [TCP INTAKE] delivery dropped: nothing received for 2 s from "))
      << lines.back();
}

TEST_F(TcpServerTest, StopClosesWhatIsBeingReadAndWaitsForRunningHandOvers) {
  std::promise<void> entered, release;
  // Shared, because the handler becomes a std::function, which needs a copyable callable, and a
  // plain future cannot be copied.
  std::shared_future<void> released = release.get_future().share();
  server_ = std::make_unique<TcpServer>(
      io_.Io(), pool_, log_.Log(),
      [&entered, released](const std::string&) {
        // A second call would throw, so just one delivery may get this far; the peer that sent
        // "half" never ends its sending side.
        entered.set_value();
        released.wait();
      },
      Limits{0, std::chrono::seconds(300)});
  ASSERT_TRUE(server_->Open("127.0.0.1:0").ok());
  int port = Port();
  Peer reading(port);
  ASSERT_TRUE(reading.Send("half"));
  Peer handing_over(port);
  ASSERT_TRUE(handing_over.Deliver("whole"));
  // Without this wait Stop could come before the hand-over runs, and would then have no running
  // handler to wait for.
  entered.get_future().wait();

  // Stop blocks until the handler returns, so it needs a thread of its own. The release must come
  // before the get below, or both would wait forever.
  auto stopped = std::async(std::launch::async, [this] { server_->Stop(); });
  EXPECT_TRUE(reading.WaitForClose()) << "closed long before its idle time";
  EXPECT_EQ(std::future_status::timeout, stopped.wait_for(std::chrono::milliseconds(200)));
  release.set_value();
  stopped.get();
  EXPECT_TRUE(handing_over.WaitForClose());
  EXPECT_FALSE(Peer(port).Connected()) << "the listener is closed";
  EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(TcpServerTest, AFewHandOversRunAtOnceAndTheRestWaitWithTheirConnectionsOpen) {
  support::HeldCalls held;
  // 64 places but 2 hand-overs at once: of the six deliveries two run and four wait in the queue.
  Start(held.Handler(), Limits{}, IntakeCapacity{64, 2});
  std::vector<std::unique_ptr<Peer>> peers;
  std::vector<std::string> sent;
  for (int i = 0; i < 6; ++i) {
    sent.push_back("delivery " + std::to_string(i));
    peers.push_back(std::make_unique<Peer>(Port()));
    ASSERT_TRUE(peers.back()->Deliver(sent.back()));
  }
  ASSERT_TRUE(held.WaitRunning(2));
  for (auto& peer : peers) EXPECT_TRUE(peer->StillOpen()) << "closed before its hand-over";

  held.Open();
  // Compared in sorted order, because two run side by side and may end either way round; the texts
  // in sent are sorted as built.
  EXPECT_EQ(sent, held.WaitEndedSorted(sent.size()));
  for (auto& peer : peers) EXPECT_EQ("", peer->WaitForClose());
  EXPECT_EQ(2u, held.MostRunning());
  EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(TcpServerTest, AtCapacityTheConnectionIdleLongestMakesRoom) {
  // Two places: silent and slow fill them, so third gets in only if one of them is evicted.
  Start(Limits{}, IntakeCapacity{2, 4});
  // `silent` sends nothing: it is idle longest whenever the intake reads
  // `slow`, so the test need not wait for that read.
  Peer silent(Port());
  Peer slow(Port());
  ASSERT_TRUE(slow.Send("slow"));
  ASSERT_TRUE(slow.StillOpen());
  Peer third(Port());
  ASSERT_TRUE(third.Deliver("third"));
  EXPECT_EQ("", silent.WaitForClose()) << "the longest idle makes room";
  // Waiting for third before slow ends its sending side fixes the order checked below.
  ASSERT_TRUE(recorder_.WaitFor(1));
  ASSERT_TRUE(slow.EndSending());
  ASSERT_TRUE(recorder_.WaitFor(2));
  EXPECT_EQ((std::vector<std::string>{"third", "slow"}), recorder_.Texts());
  std::vector<std::string> lines = log_.Lines();
  ASSERT_EQ(1u, lines.size());
  EXPECT_NE(std::string::npos, lines[0].find("[TCP INTAKE] delivery dropped: idle longest")) << lines[0];
}

TEST_F(TcpServerTest, ConnectionsBeyondBusyPlacesWaitToBeAcceptedAndAreNotRefused) {
  support::HeldCalls held;
  Start(held.Handler(), Limits{}, IntakeCapacity{2, 2});
  Peer first(Port()), second(Port());
  ASSERT_TRUE(first.Deliver("first"));
  ASSERT_TRUE(second.Deliver("second"));
  // Only a connection still being read can be evicted. With both places handing over, third is
  // kept unread until one of them ends.
  ASSERT_TRUE(held.WaitRunning(2));  // every place hands its delivery over
  Peer third(Port());
  ASSERT_TRUE(third.Connected());
  ASSERT_TRUE(third.Deliver("third"));
  EXPECT_TRUE(third.StillOpen());

  held.Open();
  EXPECT_EQ((std::vector<std::string>{"first", "second", "third"}), held.WaitEndedSorted(3));
  EXPECT_EQ("", third.WaitForClose());
  EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(TcpServerTest, DeliveryThePoolRefusesIsDroppedWithAWarningAndItsConnectionClosed) {
  // The thread starter throws instead of giving a thread, so the pool refuses the task for a
  // hand-over.
  base::BlockingPool no_threads({4, 8, std::chrono::seconds(30), [](std::function<void()>) -> std::thread {
                                   throw std::system_error(
                                       std::make_error_code(std::errc::resource_unavailable_try_again));
                                 }});
  TcpServer server(io_.Io(), no_threads, log_.Log(), recorder_.Handler(), Limits{});
  ASSERT_TRUE(server.Open("127.0.0.1:0").ok());
  // The second round shows that the intake still accepts and reads after a refusal.
  for (int i = 0; i < 2; ++i) {
    Peer peer(server.Port());
    ASSERT_TRUE(peer.Deliver("refused"));
    EXPECT_EQ("", peer.WaitForClose());
  }
  std::vector<std::string> lines = log_.Lines();
  ASSERT_EQ(2u, lines.size());
  for (const std::string& line : lines) {
    EXPECT_EQ(0u, line.find("[WARNING] [TCP INTAKE] delivery dropped: blocking pool: cannot start a thread: "))
        << line;
    EXPECT_NE(std::string::npos, line.find(" from 127.0.0.1:")) << line;
  }
  EXPECT_TRUE(recorder_.Texts().empty());
}

TEST_F(TcpServerTest, TakenPortCannotBeOpened) {
  Start(Limits{});
  TcpServer second(io_.Io(), pool_, log_.Log(), recorder_.Handler(), Limits{});
  base::Status status = second.Open("127.0.0.1:" + std::to_string(Port()));
  ASSERT_FALSE(status.ok());
  // The system's reason follows our prefix; its wording differs per platform.
  const std::string prefix = "listen tcp 127.0.0.1:" + std::to_string(Port()) + ": ";
  // Position 0 means the text begins with the prefix; the size check after it makes sure that a
  // reason follows.
  EXPECT_EQ(0u, status.text().find(prefix)) << status.text();
  EXPECT_GT(status.text().size(), prefix.size()) << status.text();
  EXPECT_FALSE(second.Open(":" + std::to_string(Port()), "127.0.0.1").ok()) << "empty host: the default one";
}

}  // namespace
}  // namespace halvane::server
