/*
 * Tests Telephony with its monitor running on a real network thread and a loopback listener in the
 * role of the call monitor's port. The tests cover a refused request, a failed start followed by
 * overlapping ones, and a call made before any start. Each test gets its own fixture and so its
 * own started flag, which makes the order of the tests irrelevant.
 */
#include "telephony/telephony.h"

#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "support/loopback_listener.h"
#include "support/test_services.h"
#include "telephony/test_network.h"

namespace halvane::telephony {
namespace {

class TelephonyTest : public ::testing::Test {
 protected:
  // Members are destroyed in reverse order: telephony_ goes first and stops its monitor while the
  // network thread and the services it uses still exist.
  TestNetwork network_;
  support::TestServices services_;
  Telephony telephony_{services_.Services(), network_.Context()};
};

TEST_F(TelephonyTest, StartFromHttpRequestNeedsATokenValue) {
  http::Request request;
  request.method = "POST";
  // The field name differs from "token" by one letter, so the lookup must match the whole name.
  request.form = {{"tokens", "x"}};
  base::Status status = telephony_.StartFromHttpRequest(request);
  ASSERT_FALSE(status.ok());
  EXPECT_EQ("Missing api token.", status.text());

  http::Response response;
  telephony_.HandleInitPhone(request, response);
  EXPECT_EQ(400, response.status);
  EXPECT_EQ("Missing api token.", response.body);
}

TEST_F(TelephonyTest, StartsOnceEvenWhenStartsOverlap) {
  FritzboxConfig config{"u", "p", "127.0.0.1", "49000", std::to_string(support::LoopbackListener::ClosedPort()),
                        "t"};
  // The failed attempt must leave neither a client nor the started flag behind, or the starts
  // below would have nothing to do.
  EXPECT_FALSE(telephony_.Start(config).ok());
  EXPECT_EQ(nullptr, telephony_.CurrentClient());

  support::LoopbackListener fritzbox;
  config.monitor_port = std::to_string(fritzbox.Port());
  std::vector<std::thread> starts;
  // Ints rather than bools, since vector<bool> packs its elements and the threads' writes would
  // then race.
  std::vector<int> ok(4, 0);
  for (size_t i = 0; i < ok.size(); ++i) starts.emplace_back([&, i] { ok[i] = telephony_.Start(config).ok(); });
  for (auto& t : starts) t.join();
  EXPECT_EQ(std::vector<int>(4, 1), ok);
  // Four successes with a single connection show that three starts found the work done.
  EXPECT_EQ(1u, fritzbox.AcceptPending());
  ASSERT_NE(nullptr, telephony_.CurrentClient());
  EXPECT_EQ("http://127.0.0.1:49000", telephony_.CurrentClient()->Url());

  // Once started, a request changes nothing, even without a token.
  http::Request request;
  request.method = "GET";
  http::Response response;
  telephony_.HandleInitPhone(request, response);
  EXPECT_EQ(200, response.status);
  EXPECT_EQ("", response.body);
  EXPECT_EQ(0u, fritzbox.AcceptPending());

  // Stopping the monitor leaves the telephony started.
  telephony_.StopMonitor();
  // The flag outlives the monitor, so this request without a token still takes the early success
  // return.
  telephony_.HandleInitPhone(request, response);
  EXPECT_EQ(200, response.status);
  ASSERT_NE(nullptr, telephony_.CurrentClient());
}

TEST_F(TelephonyTest, CallingBeforeTheStartOnlyLogsWhy) {
  telephony_.Call("123");
  EXPECT_TRUE(services_.Log().Has("[INFO] Caller has not been initialized, missing config? "));
}

}  // namespace
}  // namespace halvane::telephony
