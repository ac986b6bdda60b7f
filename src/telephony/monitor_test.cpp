#include "telephony/monitor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "support/log_capture.h"
#include "support/loopback_listener.h"
#include "support/wait_until.h"
#include "telephony/test_network.h"

namespace halvane::telephony {
namespace {

namespace asio = boost::asio;
using asio::ip::tcp;
using namespace std::chrono_literals;

// These are whole log lines, with level and trailing space, because CountLines compares for
// equality.
constexpr const char* kLost = "[WARNING] FritzBox phone monitor connection lost: End of file ";
constexpr const char* kRetrying =
    "[WARNING] FritzBox phone monitor reconnect failed, retrying: error establishing connection to FRITZ!Box: "
    "Connection refused ";
constexpr const char* kReconnected = "[INFO] FritzBox phone monitor reconnected ";

// The call monitor of a FRITZ!Box on 127.0.0.1, driven by the test: it takes
// the next connection, sends, drops it, goes away and comes back on its port.
class FakeBox {
 public:
  // Port 0 lets the system pick a free port; Listen stores the real one, so that ComeBack can bind
  // it again.
  FakeBox() { Listen(0); }

  std::string Address() const { return "127.0.0.1:" + std::to_string(port_); }

  // Takes the monitor's next connection; false when none came within 10 s.
  bool Accept() {
    bool accepted = false;
    // Assigning a new socket closes the connection taken before.
    connection_ = tcp::socket(context_);
    acceptor_.async_accept(connection_, [&](const boost::system::error_code& ec) { accepted = !ec; });
    // A context that ran out of work stays stopped, and run_for would return at once without this.
    // With the accept pending it returns as soon as the handler has run, or after 10 s.
    context_.restart();
    context_.run_for(10s);
    boost::system::error_code ignored;
    // After a time-out the handler is still pending and refers to the local `accepted`. Cancelling
    // and running the context once more completes it with an error before this frame ends; after a
    // success nothing is left to run.
    acceptor_.cancel(ignored);
    context_.restart();
    context_.run();
    return accepted;
  }

  void Send(const std::string& text) { asio::write(connection_, asio::buffer(text)); }

  // The monitor sends nothing, so no unread bytes are lost by the close and it sees a plain end of
  // file, the reason in kLost.
  void Drop() {
    boost::system::error_code ignored;
    connection_.close(ignored);
  }

  // Connects are refused until the box comes back.
  void GoAway() {
    Drop();
    boost::system::error_code ignored;
    acceptor_.close(ignored);
  }

  void ComeBack() { Listen(port_); }

 private:
  void Listen(unsigned short port) {
    acceptor_ = tcp::acceptor(context_);
    tcp::endpoint at(asio::ip::address_v4::loopback(), port);
    acceptor_.open(at.protocol());
    // Connections closed from this side can linger on the port; without this option the bind in
    // ComeBack could fail with the address in use.
    acceptor_.set_option(tcp::acceptor::reuse_address(true));
    acceptor_.bind(at);
    acceptor_.listen();
    port_ = acceptor_.local_endpoint().port();
  }

  // Declared first, so that it is built before the acceptor and socket that use it and destroyed
  // after them.
  asio::io_context context_;
  tcp::acceptor acceptor_{context_};
  tcp::socket connection_{context_};
  unsigned short port_ = 0;
};

// What the monitor handed on for forwarding.
class Chunks {
 public:
  // The returned function holds `this` and is called on forwarding tasks: the Chunks must outlive
  // the monitor, and the list is touched only under the mutex.
  std::function<void(const std::string&)> Sink() {
    return [this](const std::string& chunk) {
      std::lock_guard<std::mutex> lock(mutex_);
      chunks_.push_back(chunk);
      arrived_.notify_all();
    };
  }
  // Returns what has arrived even when 10 s pass with fewer than n chunks; callers notice by
  // checking the result.
  std::vector<std::string> WaitFor(size_t n) {
    std::unique_lock<std::mutex> lock(mutex_);
    arrived_.wait_for(lock, 10s, [&] { return chunks_.size() >= n; });
    return chunks_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<std::string> chunks_;
};

bool WaitForLine(const support::LogCapture& log, const std::string& line) {
  return support::WaitUntil([&] { return log.Has(line); });
}

size_t CountLines(const support::LogCapture& log, const std::string& line) {
  std::vector<std::string> lines = log.Lines();
  return static_cast<size_t>(std::count(lines.begin(), lines.end(), line));
}

// Waits between attempts grow from 5 to 10 to 20 ms and stay there. The 20 ms are also how long a
// connection must stand before its loss starts the waits over.
MonitorOptions ShortTimers() {
  MonitorOptions options;
  options.connect_timeout = 2s;
  options.first_retry = 5ms;
  options.longest_retry = 20ms;
  return options;
}

TEST(Monitor, ReportsWhetherTheConnectionStands) {
  support::LogCapture log;
  TestNetwork network;
  PhoneMonitor refused(network.Context(), network.Pool(), log.Log(),
                       "127.0.0.1:" + std::to_string(support::LoopbackListener::ClosedPort()),
                       [](const std::string&) {});
  base::Status status = refused.Start();
  ASSERT_FALSE(status.ok());
  EXPECT_EQ("error establishing connection to FRITZ!Box: Connection refused", status.text());

  support::LoopbackListener fritzbox;
  PhoneMonitor monitor(network.Context(), network.Pool(), log.Log(),
                       "127.0.0.1:" + std::to_string(fritzbox.Port()), [](const std::string&) {});
  EXPECT_TRUE(monitor.Start().ok());
  EXPECT_EQ(1u, fritzbox.AcceptPending());
}

TEST(Monitor, GivesUpAConnectThatTheBoxSwallows) {
  // A listener whose accept queue is full drops further SYNs unanswered.
  asio::io_context context;
  tcp::acceptor listener(context);
  listener.open(tcp::v4());
  listener.bind(tcp::endpoint(asio::ip::address_v4::loopback(), 0));
  listener.listen(0);
  tcp::socket queued(context);
  queued.connect(listener.local_endpoint());

  support::LogCapture log;
  TestNetwork network;
  MonitorOptions options = ShortTimers();
  options.connect_timeout = 200ms;
  PhoneMonitor monitor(
      network.Context(), network.Pool(), log.Log(),
      "127.0.0.1:" + std::to_string(listener.local_endpoint().port()), [](const std::string&) {}, options);
  base::Status status = monitor.Start();
  ASSERT_FALSE(status.ok());
  // The system's reason follows our prefix; its wording differs per platform.
  const std::string prefix = "error establishing connection to FRITZ!Box: ";
  EXPECT_EQ(0u, status.text().find(prefix)) << status.text();
  EXPECT_GT(status.text().size(), prefix.size()) << status.text();
}

TEST(Monitor, ReconnectsAfterDropsAndWhileTheBoxIsAwayThenForwardsAgain) {
  support::LogCapture log;
  TestNetwork network;
  FakeBox box;
  Chunks chunks;
  auto state = std::make_shared<MonitorState>();
  PhoneMonitor monitor(network.Context(), network.Pool(), log.Log(), box.Address(), chunks.Sink(), ShortTimers(),
                       state);
  ASSERT_TRUE(monitor.Start().ok());
  EXPECT_EQ(MonitorStatus::State::kConnected, state->Get().state);
  ASSERT_TRUE(box.Accept());
  box.Send("a;RING;\r\n");
  ASSERT_EQ(1u, chunks.WaitFor(1).size());

  // The box closes the connection; the monitor comes back by itself.
  box.Drop();
  ASSERT_TRUE(box.Accept());
  EXPECT_TRUE(log.Has(kLost));
  ASSERT_TRUE(WaitForLine(log, kReconnected));
  box.Send("b;CONNECT;\r\n");
  ASSERT_EQ(2u, chunks.WaitFor(2).size());

  // The box is away for many attempts: one warning for all of them.
  box.GoAway();
  ASSERT_TRUE(WaitForLine(log, kRetrying));
  MonitorStatus away = state->Get();
  EXPECT_EQ(MonitorStatus::State::kReconnecting, away.state);
  EXPECT_TRUE(away.since);
  EXPECT_EQ(0u, away.last_error.find("error establishing connection to FRITZ!Box: ")) << away.last_error;
  // Each failed attempt writes its error again: cleared, it shows the next ones.
  for (int i = 0; i < 3; ++i) {
    state->Update([](MonitorStatus& status) { status.last_error.clear(); });
    ASSERT_TRUE(support::WaitUntil([&] { return !state->Get().last_error.empty(); }));
    EXPECT_EQ(away.since, state->Get().since);
  }
  box.ComeBack();
  ASSERT_TRUE(box.Accept());
  box.Send("c;DISCONNECT;\r\n");
  EXPECT_EQ((std::vector<std::string>{"a;RING;\r\n", "b;CONNECT;\r\n", "c;DISCONNECT;\r\n"}), chunks.WaitFor(3));
  EXPECT_EQ(MonitorStatus::State::kConnected, state->Get().state);
  EXPECT_EQ("", state->Get().last_error);

  monitor.Stop();
  EXPECT_EQ(2u, CountLines(log, kLost));
  EXPECT_EQ(1u, CountLines(log, kRetrying));
  EXPECT_EQ(2u, CountLines(log, kReconnected));
}

TEST(Monitor, StopEndsTheWaitForAnAbsentBox) {
  support::LogCapture log;
  TestNetwork network;
  FakeBox box;
  MonitorOptions options = ShortTimers();
  options.first_retry = options.longest_retry = 1h;
  PhoneMonitor monitor(
      network.Context(), network.Pool(), log.Log(), box.Address(), [](const std::string&) {}, options);
  ASSERT_TRUE(monitor.Start().ok());
  ASSERT_TRUE(box.Accept());
  box.GoAway();
  ASSERT_TRUE(WaitForLine(log, kLost));
  monitor.Stop();  // returns although the next attempt is an hour away
  monitor.Stop();
}

TEST(Monitor, AChunkWithoutATaskIsDroppedWithAWarningAndReadingGoesOn) {
  support::LogCapture log;
  TestNetwork network;
  FakeBox box;
  base::BlockingPool no_threads({4, 8, 30s, [](std::function<void()>) -> std::thread {
                                   throw std::system_error(
                                       std::make_error_code(std::errc::resource_unavailable_try_again));
                                 }});
  PhoneMonitor monitor(
      network.Context(), no_threads, log.Log(), box.Address(),
      [](const std::string&) { ADD_FAILURE() << "no task may run"; }, ShortTimers());
  ASSERT_TRUE(monitor.Start().ok());
  ASSERT_TRUE(box.Accept());
  const std::string dropped =
      "[WARNING] FritzBox phone monitor dropped a chunk: cannot start a forwarding task: Resource temporarily "
      "unavailable ";
  box.Send("a;RING;\r\n");
  ASSERT_TRUE(WaitForLine(log, dropped));
  box.Send("b;RING;\r\n");
  EXPECT_TRUE(support::WaitUntil([&] { return CountLines(log, dropped) >= 2; }));
  EXPECT_EQ(2u, CountLines(log, dropped));
}

// At the program's end the network context stops before its components go:
// neither a start nor the stop may wait for it then.
TEST(Monitor, NeitherStartNorStopWaitsForAStoppedNetwork) {
  support::LogCapture log;
  asio::io_context stopped;
  stopped.stop();
  support::LoopbackListener fritzbox;
  base::BlockingPool pool;
  PhoneMonitor monitor(stopped, pool, log.Log(), "127.0.0.1:" + std::to_string(fritzbox.Port()),
                       [](const std::string&) {});
  base::Status status = monitor.Start();
  ASSERT_FALSE(status.ok());
  EXPECT_EQ("error establishing connection to FRITZ!Box: the program is ending", status.text());
  monitor.Stop();
}

}  // namespace
}  // namespace halvane::telephony
