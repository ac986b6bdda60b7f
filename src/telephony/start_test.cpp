/*
 * Exercises the start functions against a loopback listener that stands in for the call monitor's
 * port. The started flag belongs to the process and is never cleared, so the missing-token test
 * has to run before the test that starts successfully: afterwards a request without a token is
 * answered with success.
 */
#include "telephony/start.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "support/loopback_listener.h"

namespace halvane::telephony {
namespace {

TEST(StartFromHttpRequest, NeedsATokenValue) {
  http::Request request;
  request.method = "POST";
  request.form = {{"tokens", "x"}};
  base::Status status = StartFromHttpRequest(request);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ("Missing api token.", status.text());

  http::Response response;
  HandleInitPhone(request, response);
  EXPECT_EQ(400, response.status);
  EXPECT_EQ("Missing api token.", response.body);
}

// The component's state lives for the process, so one test walks through it.
TEST(Start, StartsOnceEvenWhenStartsOverlap) {
  fritzboxConfig config{"u", "p", "127.0.0.1", "49000",
                        std::to_string(support::LoopbackListener::closedPort()), "t"};
  // Nothing listens on the closed port, so connecting fails; the same process must still be able
  // to start below.
  EXPECT_FALSE(Start(config).ok());
  EXPECT_EQ(nullptr, CurrentClient());

  support::LoopbackListener fritzbox;
  config.MonitorPort = std::to_string(fritzbox.port());
  std::vector<std::thread> starts;
  // One int per thread: the elements are separate objects, so the threads may write them without a
  // lock, which the packed bits of vector<bool> would not allow.
  std::vector<int> ok(4, 0);
  for (size_t i = 0; i < ok.size(); ++i) starts.emplace_back([&, i] { ok[i] = Start(config).ok(); });
  for (auto& t : starts) t.join();
  EXPECT_EQ(std::vector<int>(4, 1), ok);
  // All four starts report success, yet only the first to get the lock connected.
  EXPECT_EQ(1u, fritzbox.acceptPending());
  ASSERT_NE(nullptr, CurrentClient());
  EXPECT_EQ("http://127.0.0.1:49000", CurrentClient()->url());

  // Once started, a request changes nothing, even without a token.
  http::Request request;
  request.method = "GET";
  http::Response response;
  HandleInitPhone(request, response);
  EXPECT_EQ(200, response.status);
  EXPECT_EQ("", response.body);
  EXPECT_EQ(0u, fritzbox.acceptPending());

  // Stopping the monitor leaves the telephony started.
  StopMonitor();
  HandleInitPhone(request, response);
  EXPECT_EQ(200, response.status);
  ASSERT_NE(nullptr, CurrentClient());
}

}  // namespace
}  // namespace halvane::telephony
