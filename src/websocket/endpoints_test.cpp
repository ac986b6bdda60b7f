#include "websocket/endpoints.h"

#include <gtest/gtest.h>

#include "support/log_capture.h"
#include "websocket/test_hub.h"
#include "websocket/timing.h"

namespace halvane::websocket {
namespace {

http::Request NewRequest(std::string method, http::Pairs query, http::Pairs form = {}) {
  http::Request r;
  r.method = std::move(method);
  r.path = "/ws-transfer";
  r.query = std::move(query);
  r.form = std::move(form);
  return r;
}

TEST(WsTransferTest, AnswersByPayloadAndPages) {
  TestHub test;
  Hub& hub = test.hub;
  support::LogCapture& log = test.services.Log();
  struct Case {
    const char* name;
    http::Request request;
    int status;
    std::string body;
  };
  const Case kCases[] = {
      {"missing payload", NewRequest("GET", {}), 204, ""},
      {"empty payload", NewRequest("GET", {{"payload", ""}}), 204, ""},
      {"no page", NewRequest("POST", {}, {{"payload", "x"}}), 204, ""},
      {"PUT", NewRequest("PUT", {{"payload", "x"}}), 400, "Only POST and GET requests allowed"},
  };
  for (const Case& c : kCases) {
    http::Response response;
    HandleWsTransfer(hub, c.request, response);
    EXPECT_EQ(response.status, c.status) << c.name;
    EXPECT_EQ(response.body, c.body) << c.name;
  }
  // Only the payload that reached the hub wrote a line.
  EXPECT_EQ(log.Lines(), std::vector<std::string>{"[INFO] Nobody reached by broadcast "});

  auto send = std::make_shared<SendQueue>(kSendQueueSize, [] {});
  hub.RegisterClient(send, nullptr);
  ASSERT_TRUE(support::WaitUntil([&] { return hub.Registered() == 1; }));
  http::Response response;
  HandleWsTransfer(hub, NewRequest("GET", {{"payload", "hello"}}), response);
  EXPECT_EQ(response.status, 200);
  std::vector<Message> got;
  ASSERT_TRUE(support::WaitUntil([&] {
    got = send->TakeAll().texts;
    return !got.empty();
  }));
  EXPECT_EQ(*got[0], "hello");
}

TEST(WsWithoutUpgradeTest, RefusesAndLogs) {
  struct Case {
    std::string method;
    http::Pairs headers;
    int status;
  };
  const Case kCases[] = {
      {"GET", {}, 400},
      {"GET", {{"Connection", "keep-alive, Upgrade"}}, 400},
      {"POST", {{"connection", "upgrade"}, {"upgrade", "WebSocket"}}, 405},
  };
  for (const Case& c : kCases) {
    // A fresh capture for each case keeps the check for exactly one line independent of the cases
    // before it.
    support::LogCapture log;
    http::Request r = NewRequest(c.method, {});
    r.path = "/ws";
    r.headers = c.headers;
    http::Response response;
    HandleWsWithoutUpgrade(log.Log(), r, response);
    EXPECT_EQ(response.status, c.status) << c.method;
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_EQ(log.Lines()[0], "[WARNING] " + response.body + " ");
  }
}

}  // namespace
}  // namespace halvane::websocket
