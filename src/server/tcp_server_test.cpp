#include "server/tcp_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <thread>

#include "config/configuration.h"
#include "support/log_capture.h"

namespace halvane::server {
namespace {

// Records each hand-over: which target, with which token and data.
class Recorder {
 public:
  struct Call {
    std::string target, token, data;
    bool operator==(const Call&) const = default;
  };

  TargetMaker maker(std::string name, std::optional<targets::Error> result = std::nullopt) {
    return [this, name, result]() -> std::unique_ptr<targets::Interface> {
      return std::make_unique<Target>(this, name, result);
    };
  }

  bool waitFor(size_t count) {
    std::unique_lock<std::mutex> lock(mutex_);
    return arrived_.wait_for(lock, std::chrono::seconds(10), [&] { return calls_.size() >= count; });
  }

  std::vector<Call> calls() {
    std::lock_guard<std::mutex> lock(mutex_);
    return calls_;
  }

 private:
  class Target : public targets::Interface {
   public:
    Target(Recorder* owner, std::string name, std::optional<targets::Error> result)
        : owner_(owner), name_(std::move(name)), result_(std::move(result)) {}
    std::optional<targets::Error> Handle(const std::string& token, const std::string& data) override {
      std::lock_guard<std::mutex> lock(owner_->mutex_);
      owner_->calls_.push_back({name_, token, data});
      owner_->arrived_.notify_all();
      return result_;
    }

   private:
    Recorder* owner_;
    std::string name_;
    std::optional<targets::Error> result_;
  };

  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<Call> calls_;  // GUARDED_BY(mutex_)
};

// A client connection to the intake on 127.0.0.1.
class Peer {
 public:
  explicit Peer(int port) {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(static_cast<uint16_t>(port));
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~Peer() { ::close(fd_); }

  bool connected() const { return connected_; }

  // Writes the data and ends the sending side; false when a write fails.
  bool deliver(const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
      ssize_t n = ::send(fd_, data.data() + done, data.size() - done, MSG_NOSIGNAL);
      if (n <= 0) return false;
      done += static_cast<size_t>(n);
    }
    return ::shutdown(fd_, SHUT_WR) == 0;
  }

  bool send(const std::string& data) {
    return ::send(fd_, data.data(), data.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(data.size());
  }

  // Waits up to 10 s for the intake to close the connection; gives what was
  // received before, or nullopt when the connection is still open.
  std::optional<std::string> waitForClose() {
    std::string received;
    char buffer[4096];
    for (;;) {
      pollfd p{fd_, POLLIN, 0};
      if (::poll(&p, 1, 10'000) <= 0) return std::nullopt;
      ssize_t n = ::recv(fd_, buffer, sizeof buffer, 0);
      if (n <= 0) return received;
      received.append(buffer, static_cast<size_t>(n));
    }
  }

  // True when the intake has not closed the connection within a short look.
  bool stillOpen() {
    pollfd p{fd_, POLLIN, 0};
    return ::poll(&p, 1, 100) == 0;
  }

 private:
  int fd_ = -1;
  bool connected_ = false;
};

class TcpServerTest : public testing::Test {
 protected:
  void SetUp() override {
    config::InitConfig("1.0");
    config::Config().SetToken("sign-on");
  }

  void TearDown() override {
    if (server_) {
      server_->Stop();
      runner_.join();
    }
  }

  void start(Limits limits, std::optional<targets::Error> ostra_result = std::nullopt) {
    server_ = std::make_unique<TcpServer>("",
                                          Targets{recorder_.maker("irisplus"), recorder_.maker("ostra", ostra_result)},
                                          limits);
    ASSERT_TRUE(server_->Open("127.0.0.1:0").ok());
    runner_ = std::thread([this] { server_->Run(); });
  }

  int port() { return server_->Port(); }

  support::LogCapture log_;
  Recorder recorder_;
  std::unique_ptr<TcpServer> server_;
  std::thread runner_;
};

TEST_F(TcpServerTest, DeliveryGoesToTheTargetItNamesAndPeerGetsNothingBack) {
  start(Limits{});
  struct Case {
    std::string data;
    Recorder::Call want;
  } cases[] = {
      {"<x>irisplus</x>", {"irisplus", "", "<x>irisplus</x>"}},
      {"to IRISPLUS", {"irisplus", "", "to IRISPLUS"}},
      {"IrisPlus\tmixed", {"irisplus", "", "IrisPlus\tmixed"}},
      {"for IRIS.plus", {"ostra", "sign-on", "for IRIS.plus"}},
      {"", {"ostra", "sign-on", ""}},
  };
  size_t delivered = 0;
  for (const Case& c : cases) {
    Peer peer(port());
    ASSERT_TRUE(peer.connected());
    ASSERT_TRUE(peer.deliver(c.data));
    EXPECT_EQ("", peer.waitForClose()) << c.data;
    ASSERT_TRUE(recorder_.waitFor(++delivered));
    EXPECT_EQ(c.want, recorder_.calls().back()) << c.data;
    EXPECT_TRUE(log_.has("[INFO] " + c.data + " ")) << c.data;
  }
}

TEST_F(TcpServerTest, TargetErrorIsLoggedWithItsText) {
  start(Limits{}, targets::Error{base::Status::Error(base::Code::kAuth, "Unauthorized"), 401});
  Peer peer(port());
  ASSERT_TRUE(peer.deliver("<booking/>"));
  ASSERT_TRUE(peer.waitForClose());
  EXPECT_EQ((std::vector<std::string>{"[INFO] <booking/> ", "[WARNING] Unauthorized "}), log_.lines());
}

TEST_F(TcpServerTest, DeliveryOverTheSizeLimitIsDropped) {
  start(Limits{1000, std::chrono::seconds(0)});
  Peer at_limit(port());
  ASSERT_TRUE(at_limit.deliver(std::string(1000, 'a')));
  ASSERT_TRUE(at_limit.waitForClose());
  Peer over(port());
  over.deliver(std::string(1001, 'b'));  // may fail once the intake has closed
  ASSERT_TRUE(over.waitForClose());

  ASSERT_TRUE(recorder_.waitFor(1));
  std::vector<Recorder::Call> calls = recorder_.calls();
  ASSERT_EQ(1u, calls.size());
  EXPECT_EQ(std::string(1000, 'a'), calls[0].data);
  std::vector<std::string> lines = log_.lines();
  ASSERT_FALSE(lines.empty());
  EXPECT_EQ(0u, lines.back().find("[WARNING] [TCP INTAKE] delivery dropped: more than 1000 bytes from 127.0.0.1:"))
      << lines.back();
}

TEST_F(TcpServerTest, SilentPeerHoldsOnlyItsOwnConnectionUntilItsIdleTimeEnds) {
  start(Limits{0, std::chrono::seconds(5)});
  Peer silent(port());
  ASSERT_TRUE(silent.send("half a deliv"));
  Peer other(port());
  ASSERT_TRUE(other.deliver("whole delivery"));
  ASSERT_TRUE(recorder_.waitFor(1));
  EXPECT_TRUE(silent.stillOpen());

  ASSERT_TRUE(silent.waitForClose());
  const std::vector<Recorder::Call> want = {{"ostra", "sign-on", "whole delivery"}};
  EXPECT_EQ(want, recorder_.calls());
  std::vector<std::string> lines = log_.lines();
  EXPECT_EQ(0u, lines.back().find("[WARNING] [TCP INTAKE] delivery dropped: nothing received for 5 s from "))
      << lines.back();
}

TEST_F(TcpServerTest, TakenPortCannotBeOpened) {
  start(Limits{});
  TcpServer second("", Targets{}, Limits{});
  base::Status status = second.Open("127.0.0.1:" + std::to_string(port()));
  ASSERT_FALSE(status.ok());
  EXPECT_NE(std::string::npos, status.text().find("Address already in use")) << status.text();
}

}  // namespace
}  // namespace halvane::server
