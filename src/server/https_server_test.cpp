/*
 * Runs a real HttpsServer on a loopback port and talks to it with blocking TLS clients, raw
 * sockets and hand-written request bytes. The fixture makes a certificate for every test; a test
 * passes its routes, and where needed an upgrade handler and options, to Start, then connects to
 * the port found there. Handlers and test bodies run on different threads and meet through
 * promises and a counting gate, so a test knows that a handler is running before it checks what
 * the server does meanwhile. Deadlines and evictions are observed from the client's side, as the
 * end of its connection.
 */
#include "server/https_server.h"

#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <thread>

#include <boost/asio/connect.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/ssl.hpp>

#include "base/blocking_pool.h"
#include "http/form.h"
#include "server/tls_context.h"
#include "support/io_threads.h"
#include "support/log_capture.h"
#include "support/temp_dir.h"
#include "support/test_certificate.h"
#include "support/wait_until.h"

namespace halvane::server {
namespace {

// Stand-ins for the program's endpoints: one answers at once, one decodes a
// form value and keeps it in `token`.
void HandlePing(const http::Request&, http::Response& response) { response.body = "1.26"; }
// The handler keeps a reference, so the string must outlive the requests that reach it. A test may
// read it once the answer has come, because the handler has returned by then.
http::Handler HandleLogin(std::string& token) {
  return [&token](const http::Request& request, http::Response& response) {
    std::optional<std::string> value = request.FormValue("token");
    if (!value) {
      response.status = 401;
      return;
    }
    // Status stays at its default here, which the clients see as 200. A later login overwrites the
    // token, so a test finds the last one accepted.
    token = std::move(*value);
  };
}

namespace beast = boost::beast;
namespace beast_http = beast::http;
namespace asio = boost::asio;
namespace ssl = asio::ssl;
using namespace std::chrono_literals;

// Whether the peer of `stream` ends the connection within `limit`: a read
// gets the end or an error other than running out of time.
template <class Stream>
bool PeerClosedWithin(asio::io_context& io, Stream& stream, std::chrono::milliseconds limit) {
  // The stream's timer governs asynchronous operations only; a blocking read would ignore it. That
  // is why this helper starts an async read and runs the io_context itself.
  beast::get_lowest_layer(stream).expires_after(limit);
  char byte;
  // Stays false in two cases: the peer sent a byte, or the time ran out with the connection still
  // open.
  bool closed = false;
  stream.async_read_some(asio::buffer(&byte, 1),
                         [&closed](beast::error_code ec, size_t) { closed = ec && ec != beast::error::timeout; });
  // An io_context that has run out of work stays stopped, and a second run would return at once
  // without restart. Run returns after the read's handler, so the references to `byte` and
  // `closed` hold long enough.
  io.restart();
  io.run();
  return closed;
}

// A TLS client on one keep-alive connection.
class Client {
 public:
  // Connects and shakes hands before it returns and throws when either fails, which the tests for
  // a full or stopped server rely on. The server's certificate is accepted unchecked.
  explicit Client(int port) : tls_(ssl::context::tls_client), stream_(io_, tls_) {
    tls_.set_verify_mode(ssl::verify_none);
    beast::get_lowest_layer(stream_).connect(
        {asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port)});
    stream_.handshake(ssl::stream_base::client);
  }

  // Sets Host and the body's length itself, replacing what the caller put there. A failed write or
  // read throws.
  beast_http::response<beast_http::string_body> Send(beast_http::request<beast_http::string_body> request) {
    request.set(beast_http::field::host, "localhost");
    request.prepare_payload();
    beast_http::write(stream_, request);
    return Read();
  }

  beast_http::response<beast_http::string_body> Get(
      const std::string& target, std::vector<std::pair<std::string, std::string>> headers = {}) {
    beast_http::request<beast_http::string_body> request{beast_http::verb::get, target, 11};
    // `set` replaces, so of two headers with the same name the last one is sent.
    for (const auto& [name, value] : headers) request.set(name, value);
    return Send(std::move(request));
  }

  // Sends bytes as they are and reads one answer; an error code when none came.
  beast::error_code SendRaw(const std::string& bytes, beast_http::response<beast_http::string_body>* response) {
    beast::error_code write_ec, read_ec;
    asio::write(stream_, asio::buffer(bytes), write_ec);
    // The server may answer and close before it has read everything (an
    // oversized header); its answer is waiting all the same.
    beast::flat_buffer buffer;
    // What is read beyond the answer goes away with this local buffer, so further answers on the
    // same connection cannot be read reliably after this call.
    beast_http::read(stream_, buffer, *response, read_ec);
    // A complete answer counts as success even if the write failed. When both failed, the write's
    // error is returned, as it came first.
    return read_ec ? (write_ec ? write_ec : read_ec) : beast::error_code();
  }

  beast::ssl_stream<beast::tcp_stream>& Stream() { return stream_; }

  // Whether the server ends the connection within `limit`.
  bool ClosedWithin(std::chrono::milliseconds limit) { return PeerClosedWithin(io_, stream_, limit); }

  // Sends `bytes` one at a time, `gap` apart, until one cannot be sent.
  void Dribble(const std::string& bytes, std::chrono::milliseconds gap) {
    for (char byte : bytes) {
      beast::error_code ec;
      asio::write(stream_, asio::buffer(&byte, 1), ec);
      // A failed write means that the server has dropped the connection, which the callers expect;
      // they check it with ClosedWithin.
      if (ec) return;
      std::this_thread::sleep_for(gap);
    }
  }

 private:
  beast_http::response<beast_http::string_body> Read() {
    beast_http::response<beast_http::string_body> response;
    beast_http::read(stream_, buffer_, response);
    return response;
  }

  // Declared before the stream, which is built on it and on `tls_`, and so destroyed after it.
  asio::io_context io_;
  ssl::context tls_;
  beast::ssl_stream<beast::tcp_stream> stream_;
  // Kept between calls: a read may take in bytes of the next answer, which the next Read needs.
  beast::flat_buffer buffer_;
};

// Releases every waiter once `count` have arrived.
class Gate {
 public:
  explicit Gate(int count) : count_(count) {}
  // Counts the caller in, then blocks until the count is used up. With Gate(3), two handlers bring
  // it to 1 and wait; the test brings it to 0 and wakes them. Later callers pass at once. False
  // means that 30 seconds went by, so a missing arrival fails a test instead of hanging it.
  bool ArriveAndWait() {
    std::unique_lock<std::mutex> lock(mutex_);
    if (--count_ <= 0) all_.notify_all();
    return all_.wait_for(lock, 30s, [this] { return count_ <= 0; });
  }

 private:
  std::mutex mutex_;
  std::condition_variable all_;
  int count_;
};

class HttpsServerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    support::TestCertificate certificate = support::MakeTestCertificate("localhost");
    Write("cert.pem", certificate.cert_pem);
    Write("key.pem", certificate.key_pem);
  }

  // Runs after the test body has returned and its locals are gone. A test whose handlers refer to
  // its locals must therefore see those handlers finish before it returns.
  void TearDown() override { server_.reset(); }

  // The temporary stream closes at the end of the statement, so the file is complete when Start
  // reads it.
  void Write(const std::string& name, const std::string& text) { std::ofstream(dir_ / name) << text; }

  // May be called again in one test after `server_.reset()`; the new server gets its own port, so
  // clients made later must read `port_` anew.
  void Start(Routes routes, UpgradeHandler upgrade = {}, HttpsServer::Options options = {}) {
    auto handler = std::make_shared<HttpServer>(std::move(routes), Origins());
    // Has to happen here, while the handler is not yet const: the server takes it as a pointer to
    // const.
    handler->SetUpgradeHandler(std::move(upgrade));
    base::Status status;
    auto tls = MakeTlsContext((dir_ / "cert.pem").string(), (dir_ / "key.pem").string(), &status);
    ASSERT_TRUE(status.ok()) << status.text();
    server_ = std::make_unique<HttpsServer>(io_.Io(), pool_, log_.Log(), handler,
                                            std::make_shared<TlsContextSlot>(std::move(tls)), options);
    // Port 0 lets the system pick a free port, so tests running side by side do not collide.
    ASSERT_TRUE(server_->Listen("127.0.0.1", 0).ok());
    port_ = server_->Port();
  }

  static OriginPolicy Origins() {
    return OriginPolicy{"localhost", [] { return 14999; }, "", {}};
  }

  // The order matters: `dir_` is initialised from `temp_`, and `server_` comes after the log, the
  // pool and the I/O threads it refers to, so it is destroyed before them.
  support::TempDir temp_;
  std::filesystem::path dir_{temp_.Path()};
  support::LogCapture log_;
  base::BlockingPool pool_;
  support::IoThreads io_;
  std::unique_ptr<HttpsServer> server_;
  int port_ = 0;
};

TEST_F(HttpsServerTest, BlockedHandlerDoesNotDelayPingOnOtherConnections) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  Gate running(3);  // two handlers and the test
  Start({{"/ping", {HandlePing, Route::Runs::kAtOnce}},
         {"/slow", [released, &running](const http::Request&, http::Response& r) {
            running.ArriveAndWait();
            released.wait();
            r.body = "slow done";
          }}});

  // Two of them, so that every I/O thread could be taken if handlers ran there.
  std::vector<std::future<std::string>> slow;
  for (int i = 0; i < 2; ++i) {
    slow.push_back(std::async(std::launch::async, [this] { return Client(port_).Get("/slow").body(); }));
  }
  // From here on both slow handlers are known to be inside their wait, so the pings below cannot
  // be answered before the blocking begins.
  ASSERT_TRUE(running.ArriveAndWait());

  Client client(port_);
  for (int i = 0; i < 3; ++i) EXPECT_EQ("1.26", client.Get("/ping").body());
  // Still unanswered after the pings, which shows that these were served while both handlers were
  // blocked.
  for (auto& s : slow) EXPECT_NE(std::future_status::ready, s.wait_for(0ms));

  // Must come before the `get` calls, which would otherwise wait for handlers that nobody
  // releases.
  release.set_value();
  for (auto& s : slow) EXPECT_EQ("slow done", s.get());
}

TEST_F(HttpsServerTest, PipelinedRequestsAreAnsweredInOrder) {
  Start({{"/ping", {HandlePing, Route::Runs::kAtOnce}},
         {"/pool", [](const http::Request&, http::Response& r) { r.body = "pool"; }}});
  Client client(port_);
  // Answered at once and on the pool by turns, all sent before any answer is read.
  std::string requests;
  std::vector<std::string> expected;
  for (int i = 0; i < 300; ++i) {
    // Requests 0, 3, 6 and so on go to the pool, the two after each are answered on the strand:
    // 100 and 200 of the 300. An inline answer that overtook a pool answer would show up as a
    // mismatch.
    const bool at_once = i % 3 != 0;
    requests += std::string("GET ") + (at_once ? "/ping" : "/pool") + " HTTP/1.1\r\nHost: x\r\n\r\n";
    expected.push_back(at_once ? "1.26" : "pool");
  }
  asio::write(client.Stream(), asio::buffer(requests));
  // One buffer for all reads, since a read may already hold the start of the next answer.
  beast::flat_buffer buffer;
  for (size_t i = 0; i < expected.size(); ++i) {
    beast_http::response<beast_http::string_body> response;
    beast_http::read(client.Stream(), buffer, response);
    ASSERT_EQ(expected[i], response.body()) << "answer " << i;
  }
}

TEST_F(HttpsServerTest, ManyBlockingRequestsRunInParallel) {
  constexpr int kRequests = 24;
  Gate gate(kRequests);
  // No handler gets through until all 24 are running at the same time. With fewer threads for them
  // the gate would time out and the answers would be 504.
  Start({{"/together",
          [&gate](const http::Request&, http::Response& r) { r.status = gate.ArriveAndWait() ? 200 : 504; }}});
  std::vector<std::future<unsigned>> answers;
  for (int i = 0; i < kRequests; ++i) {
    answers.push_back(
        std::async(std::launch::async, [this] { return Client(port_).Get("/together").result_int(); }));
  }
  for (auto& a : answers) EXPECT_EQ(200u, a.get());
}

TEST_F(HttpsServerTest, HalfFinishedHandshakeHoldsOnlyItsOwnConnection) {
  Start({{"/ping", {HandlePing, Route::Runs::kAtOnce}}});
  asio::io_context io;
  // Keeps the sockets open to the end of the test. The handshake deadline is the default of 30
  // seconds, so these connections are still pending when the ping is sent.
  std::vector<asio::ip::tcp::socket> stalled;
  for (int i = 0; i < 4; ++i) {
    stalled.emplace_back(io);
    stalled.back().connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port_)});
  }
  // The start of a ClientHello, then silence.
  asio::write(stalled[0], asio::buffer(std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03", 11)));
  EXPECT_EQ("1.26", Client(port_).Get("/ping").body());
}

TEST_F(HttpsServerTest, BadRequestsAreAnsweredAndTheServerGoesOn) {
  std::string token;
  Start({{"/ping", {HandlePing, Route::Runs::kAtOnce}},
         {"/login", HandleLogin(token)},
         {"/data", {HandleLogin(token), Route::Runs::kMayBlock, kMaxFormBody}}});
  std::string many_pairs;
  // The loop includes its upper bound, so the form has one pair more than the limit.
  for (size_t i = 0; i <= http::kMaxFormPairs; ++i) many_pairs += "a=b&";
  const std::string huge = std::to_string(32 << 20);
  // The two small-limit cases carry 65537 bytes: one says so in Content-Length, the other in a
  // chunk size of hexadecimal 10001. One is refused on its header, the other while the body is
  // being read.
  struct Case {
    std::string name;
    std::string bytes;
    unsigned status;  // 0: the connection is dropped without an answer
  } cases[] = {
      {"garbage request line", "\x01\x02 nonsense\r\n\r\n", 400},
      {"no version", "GET /ping\r\n\r\n", 400},
      {"header without colon", "GET /ping HTTP/1.1\r\nHost x\r\n\r\n", 400},
      {"oversized header", "GET /ping HTTP/1.1\r\nX-Big: " + std::string(70000, 'a') + "\r\n\r\n", 400},
      {"bad content length", "POST /login HTTP/1.1\r\nContent-Length: -5\r\n\r\n", 400},
      {"broken escapes", "GET /login?token=%zz%&token=ok%2 HTTP/1.1\r\nHost: x\r\n\r\n", 401},
      {"broken path escape", "GET /pi%6g HTTP/1.1\r\nHost: x\r\n\r\n", 200},
      {"chunked body",
       "POST /login HTTP/1.1\r\nTransfer-Encoding: Chunked\r\nContent-Type: "
       "application/x-www-form-urlencoded\r\n\r\n"
       "5\r\ntoken\r\n8\r\n=chunked\r\n0\r\n\r\n",
       200},
      {"non-UTF-8 token", "GET /login?token=%FF%FE\xC0 HTTP/1.1\r\nHost: x\r\n\r\n", 200},
      // A body's end is known only for "chunked" alone.
      {"gzip coding", "POST /login HTTP/1.1\r\nTransfer-Encoding: gzip\r\n\r\ntoken=smuggled", 400},
      {"chunked, then gzip", "POST /login HTTP/1.1\r\nTransfer-Encoding: chunked, gzip\r\n\r\n0\r\n\r\n", 400},
      {"gzip, then chunked", "POST /login HTTP/1.1\r\nTransfer-Encoding: gzip, chunked\r\n\r\n0\r\n\r\n", 400},
      {"two fields",
       "POST /login HTTP/1.1\r\nTransfer-Encoding: gzip\r\nTransfer-Encoding: chunked\r\n\r\n0\r\n\r\n", 400},
      // Refused on the header: the rest of the body is never sent, nor waited for.
      {"foreign origin, big body",
       "POST /data HTTP/1.1\r\nOrigin: https://evil.example\r\nContent-Length: " + huge + "\r\n\r\ntoken=x", 403},
      {"foreign origin asking to continue",
       "POST /data HTTP/1.1\r\nOrigin: https://evil.example\r\nExpect: 100-continue\r\nContent-Length: " + huge +
           "\r\n\r\n",
       403},
      {"body beyond the route's limit", "POST /data HTTP/1.1\r\nContent-Length: " + huge + "\r\n\r\ntoken=x", 413},
      {"body beyond a small route's limit", "POST /login HTTP/1.1\r\nContent-Length: 65537\r\n\r\ntoken=x", 413},
      {"chunked body beyond the limit",
       "POST /login HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n10001\r\n" + std::string(0x10001, 'a') +
           "\r\n0\r\n\r\n",
       413},
      {"form of too many values",
       "POST /data HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
           std::to_string(many_pairs.size()) + "\r\n\r\n" + many_pairs,
       413},
  };
  for (const Case& c : cases) {
    // A new connection for each case, as the server may close one after refusing its request.
    Client client(port_);
    beast_http::response<beast_http::string_body> response;
    beast::error_code ec = client.SendRaw(c.bytes, &response);
    if (c.status == 0) {
      EXPECT_TRUE(ec) << c.name;
    } else {
      EXPECT_FALSE(ec) << c.name << ": " << ec.message();
      EXPECT_EQ(c.status, response.result_int()) << c.name;
    }
    // A ping on another connection shows that the case did no harm beyond its own.
    EXPECT_EQ("1.26", Client(port_).Get("/ping").body()) << c.name;
  }
  // Left by the "non-UTF-8 token" case, whose bytes arrive unchanged, two escaped and one raw. The
  // cases after it are refused and must not store anything; a successful login added below it
  // would change this value.
  EXPECT_EQ("\xFF\xFE\xC0", token);
}

TEST_F(HttpsServerTest, FailedHandshakesAreLogged) {
  Start({{"/ping", {HandlePing, Route::Runs::kAtOnce}}});
  asio::io_context io;
  asio::ip::tcp::socket plain(io);
  plain.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port_)});
  asio::write(plain, asio::buffer(std::string("GET /ping HTTP/1.1\r\n\r\n")));
  beast::error_code ec;
  char byte;
  // Blocks until the server sends something or closes; either will do, so the result is not looked
  // at.
  plain.read_some(asio::buffer(&byte, 1), ec);  // the server gives up on the connection
  plain.close();

  // The log line is written on a server thread and may come after the client has seen the end,
  // hence the polling. The client's port varies, so only the text before it is compared.
  EXPECT_TRUE(support::WaitUntil([this] {
    for (const std::string& line : log_.Lines()) {
      if (line.starts_with("https: TLS handshake error from 127.0.0.1:")) return true;
    }
    return false;
  }));
}

TEST_F(HttpsServerTest, WebSocketUpgradeOfWsGoesToTheUpgradeHandler) {
  // A promise takes one value, so just one request of this test may reach the upgrade handler.
  std::promise<std::string> upgraded;
  auto upgrade = [&upgraded](TlsStream&& stream, UpgradeRequest&& request, PagePlace&&) {
    std::string origin(request[beast_http::field::origin]);
    // The handler owns the connection now and answers on it itself.
    auto owned = std::make_shared<TlsStream>(std::move(stream));
    // async_write keeps references only. The completion handler holds both pointers, so stream and
    // answer live until the write is done; then the connection goes with them.
    auto answer =
        std::make_shared<beast_http::response<beast_http::string_body>>(beast_http::status::switching_protocols,
                                                                        11);
    beast_http::async_write(*owned, *answer, [owned, answer](boost::system::error_code, size_t) {});
    upgraded.set_value(std::string(request.target()) + " " + origin);
  };
  Start({{"/ws", [](const http::Request&, http::Response& r) { r.body = "plain /ws"; }}}, upgrade);

  auto upgrade_request = [](const std::string& target, const std::string& origin) {
    beast_http::request<beast_http::string_body> request{beast_http::verb::get, target, 11};
    request.set(beast_http::field::connection, "Upgrade");
    request.set(beast_http::field::upgrade, "websocket");
    request.set(beast_http::field::sec_websocket_key, "dGhlIHNhbXBsZSBub25jZQ==");
    request.set(beast_http::field::sec_websocket_version, "13");
    if (!origin.empty()) request.set(beast_http::field::origin, origin);
    return request;
  };

  EXPECT_EQ(403u, Client(port_).Send(upgrade_request("/ws", "https://evil.example")).result_int());
  EXPECT_EQ("plain /ws", Client(port_).Get("/ws").body());
  // Without an Origin header this request is not refused as foreign, so the empty body comes down
  // to the path alone.
  EXPECT_EQ("", Client(port_).Send(upgrade_request("/ws/", "")).body()) << "not exactly /ws";

  EXPECT_EQ(101u, Client(port_).Send(upgrade_request("/ws", "https://localhost:14999")).result_int());
  auto seen = upgraded.get_future();
  // The handler sets the value after starting its write, so the client may have its 101 a moment
  // earlier.
  ASSERT_EQ(std::future_status::ready, seen.wait_for(30s));
  EXPECT_EQ("/ws https://localhost:14999", seen.get());
}

TEST_F(HttpsServerTest, IdleAndSlowPeersAreDropped) {
  HttpsServer::Options options;
  // The slow client below needs about 1.9 seconds, less than the idle time of 4, so an end seen
  // there comes from the header's deadline.
  options.deadlines = {.handshake = 1s, .header = 500ms, .idle = 4s};
  Start({{"/ping", {HandlePing, Route::Runs::kAtOnce}}}, {}, options);

  // Connected, nothing sent: the handshake's deadline ends it.
  asio::io_context io;
  beast::tcp_stream silent(io);
  silent.connect({asio::ip::make_address("127.0.0.1"), static_cast<unsigned short>(port_)});
  EXPECT_TRUE(PeerClosedWithin(io, silent, 5s)) << "silent before the handshake";

  // Each byte well within the header's deadline, the header as a whole not:
  // dropped 500 ms after the first byte, not 500 ms after the last.
  Client slow(port_);
  // 17 bytes at 100 ms take 1.7 seconds. Were the 500 ms counted from the last byte, the
  // connection would still be open when the 200 ms below are over, some 300 ms after that byte.
  slow.Dribble("GET /ping HTTP/1.", 100ms);
  EXPECT_TRUE(slow.ClosedWithin(200ms)) << "slow header";

  // A header in time is answered; the connection then waits for the next
  // request as long as the idle deadline, not the header's.
  options.deadlines = {.handshake = 1s, .header = 100ms, .idle = 2s};
  server_.reset();
  Start({{"/ping", {HandlePing, Route::Runs::kAtOnce}}}, {}, options);
  Client in_time(port_);
  EXPECT_EQ("1.26", in_time.Get("/ping").body());
  Client idle(port_);
  // A header begun after that answer is dropped at its deadline: by then
  // in_time has waited longer than a header may take.
  Client begun(port_);
  asio::write(begun.Stream(), asio::buffer(std::string("G")));
  EXPECT_TRUE(begun.ClosedWithin(5s)) << "header begun";
  // This answer also starts the idle time afresh, so the wait below lasts about 2 seconds.
  EXPECT_EQ("1.26", in_time.Get("/ping").body()) << "closed before its idle time";
  EXPECT_TRUE(in_time.ClosedWithin(5s)) << "idle after an answer";
  EXPECT_TRUE(idle.ClosedWithin(5s)) << "idle after the handshake";
}

TEST_F(HttpsServerTest, FullLimitEvictsTheLongestIdleButNoRunningHandler) {
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  Gate running(4);  // three handlers and the test
  HttpsServer::Options options;
  options.max_connections = 3;
  Start({{"/ping", {HandlePing, Route::Runs::kAtOnce}},
         {"/slow",
          [released, &running](const http::Request&, http::Response& r) {
            running.ArriveAndWait();
            released.wait();
            r.body = "slow done";
          }}},
        {}, options);

  Client a(port_), b(port_), c(port_);
  // From longest idle to latest the order is now a, c, b; after d and e have come it is b, d, e.
  EXPECT_EQ("1.26", b.Get("/ping").body());  // b is now the most recently active
  Client d(port_);                           // takes a's place
  Client e(port_);                           // takes c's place
  EXPECT_TRUE(a.ClosedWithin(3s));
  EXPECT_TRUE(c.ClosedWithin(3s));
  EXPECT_EQ("1.26", b.Get("/ping").body());
  EXPECT_EQ("1.26", e.Get("/ping").body());

  // Three connections with running handlers: a new one finds no place.
  std::vector<std::future<std::string>> slow;
  // These three push out d, b and e, which are idle, and then hold every place with a running
  // handler.
  for (int i = 0; i < 3; ++i) {
    slow.push_back(std::async(std::launch::async, [this] { return Client(port_).Get("/slow").body(); }));
  }
  ASSERT_TRUE(running.ArriveAndWait());
  // The server closes the connection without serving it, so either the handshake or the request
  // throws.
  EXPECT_ANY_THROW(Client(port_).Get("/ping"));
  release.set_value();
  for (auto& s : slow) EXPECT_EQ("slow done", s.get());
  // The slow handlers are done, so their connections no longer count as busy and a place can be
  // had.
  EXPECT_EQ("1.26", Client(port_).Get("/ping").body());
}

TEST_F(HttpsServerTest, PagesShareTheLimitAndMakeRoomWhenIdleLongest) {
  // The page is held, as the hub holds one, until its place is taken.
  std::shared_ptr<TlsStream> page;
  PagePlace place;
  std::promise<void> serving, closed;
  auto upgrade = [&](TlsStream&& stream, UpgradeRequest&&, PagePlace&& taken) {
    page = std::make_shared<TlsStream>(std::move(stream));
    place = std::move(taken);
    // The callback runs when the limit wants the place back. It holds its own pointer to the
    // stream and posts the close to the stream's executor, so it does not matter which thread
    // calls it.
    EXPECT_TRUE(place.Serve([page = page, &closed] {
      asio::post(page->get_executor(), [page, &closed] {
        beast::get_lowest_layer(*page).close();
        closed.set_value();
      });
    }));
    // Set last, so `page` and `place` are filled before the test goes on.
    serving.set_value();
  };
  HttpsServer::Options options;
  options.max_connections = 2;
  Start({{"/ping", {HandlePing, Route::Runs::kAtOnce}}}, upgrade, options);

  Client a(port_);
  // Written without reading an answer: this upgrade handler sends none, and Send would block.
  asio::write(a.Stream(), asio::buffer(std::string("GET /ws HTTP/1.1\r\nHost: x\r\nConnection: Upgrade\r\n"
                                                   "Upgrade: websocket\r\nSec-WebSocket-Version: 13\r\n"
                                                   "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\n\r\n")));
  ASSERT_EQ(std::future_status::ready, serving.get_future().wait_for(10s));
  auto page_closed = closed.get_future();
  Client b(port_);
  EXPECT_EQ("1.26", b.Get("/ping").body());
  // The limit is 2, so the page and b fit together. The ping has made b the more recently active,
  // which leaves the page first in line to go.
  EXPECT_EQ(std::future_status::timeout, page_closed.wait_for(200ms)) << "a page counts like a connection";
  Client c(port_);  // the page has been idle longest
  EXPECT_EQ(std::future_status::ready, page_closed.wait_for(10s));
  EXPECT_EQ("1.26", c.Get("/ping").body());
}

TEST_F(HttpsServerTest, StopClosesConnectionsAndWaitsForRunningHandlers) {
  std::promise<void> entered, release;
  std::shared_future<void> released = release.get_future().share();
  Start({{"/ping", {HandlePing, Route::Runs::kAtOnce}},
         {"/slow", [&entered, released](const http::Request&, http::Response& r) {
            // A second request to this route would throw here, so the test sends just one.
            entered.set_value();
            released.wait();
            r.body = "slow done";
          }}});
  Client idle(port_);
  EXPECT_EQ("1.26", idle.Get("/ping").body());
  auto slow = std::async(std::launch::async, [this] {
    beast_http::response<beast_http::string_body> response;
    beast::error_code ec = Client(port_).SendRaw("GET /slow HTTP/1.1\r\nHost: x\r\n\r\n", &response);
    return ec ? std::string("dropped") : response.body();
  });
  entered.get_future().wait();

  // Stop blocks until the slow handler returns, and this thread has to release that handler, so
  // Stop needs a thread of its own.
  auto stopped = std::async(std::launch::async, [this] { server_->Stop(); });
  // Seen while the handler is still blocked: idle connections are closed without waiting for busy
  // ones.
  EXPECT_TRUE(idle.ClosedWithin(3s));
  EXPECT_EQ(std::future_status::timeout, stopped.wait_for(200ms)) << "returned while a handler runs";
  release.set_value();
  stopped.get();
  EXPECT_EQ("dropped", slow.get()) << "its connection was closed";
  // The braces are needed: `Client(port_)` as a statement would declare a variable named `port_`.
  EXPECT_ANY_THROW(Client{port_}) << "the listener is closed";
}

TEST_F(HttpsServerTest, PortInUseIsAnError) {
  Start({});
  // An empty TLS context is enough, as this server never gets to accept a connection.
  HttpsServer second(io_.Io(), pool_, log_.Log(), std::make_shared<HttpServer>(Routes{}, Origins()),
                     std::make_shared<TlsContextSlot>(std::make_shared<ssl::context>(ssl::context::tls_server)));
  base::Status status = second.Listen("127.0.0.1", port_);
  EXPECT_FALSE(status.ok());
  // The address is parsed before a socket is opened, so this fails whatever the port.
  EXPECT_FALSE(second.Listen("not-an-address", 0).ok());
}

}  // namespace
}  // namespace halvane::server
