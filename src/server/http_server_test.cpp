#include "server/http_server.h"

#include <gtest/gtest.h>

#include "http/form.h"

namespace halvane::server {
namespace {

// Written out a second time on purpose of comparison, so a change to the server's own set fails
// here until both agree.
const http::Pairs kCrossOriginHeaders = {
    {"Access-Control-Allow-Origin", "*"},
    {"Access-Control-Allow-Methods", "POST, GET, OPTIONS, PUT, DELETE"},
    {"Access-Control-Allow-Headers",
     "Accept, Content-Type, Content-Length, Accept-Encoding, X-CSRF-Token, Authorization, Auth-Token, "
     "X-Requested-With"},
    {"P3P", "CP=\"CURa ADMa DEVa PSAo PSDo OUR BUS UNI PUR INT DEM STA PRE COM NAV OTC NOI DSP COR\""},
};

class RouterTest : public ::testing::Test {
 protected:
  http::Response Serve(const std::string& method, const std::string& target, http::Pairs headers = {},
                       const std::string& body = "") {
    http::Request request;
    request.method = method;
    request.target = target;
    request.headers = std::move(headers);
    request.body = body;
    EXPECT_TRUE(http::ParseRequest(&request).ok());
    http::Response response;
    router_.Serve(request, response);
    return response;
  }

  int calls_ = 0;
  int https_port_ = 14999;
  HttpServer router_{
      Routes{
          {"/ping", {[](const http::Request&, http::Response& r) { r.body = "1.26"; }, Route::Runs::kAtOnce}},
          {"/handle",
           {[this](const http::Request&, http::Response& r) {
              ++calls_;
              r.status = 404;
              r.SetHeader("Access-Control-Allow-Origin", "replaced by the handler");
            },
            Route::Runs::kMayBlock, kMaxFormBody}},
      },
      OriginPolicy{
          "local.example", [this] { return https_port_; }, "central.example:8443", {"https://extra.example"}}};
};

TEST_F(RouterTest, AResponseThatHeldAnEarlierAnswerIsFilledWhole) {
  const std::pair<std::string, std::string> cases[] = {{"/ping", "1.26"}, {"/nowhere", ""}};
  for (const auto& [target, body] : cases) {
    http::Request request;
    request.method = "GET";
    request.target = target;
    EXPECT_TRUE(http::ParseRequest(&request).ok());
    http::Response response;
    response.status = 500;
    response.body = "an earlier answer";
    response.headers = {{"Content-Type", "text/html"}, {"X-Earlier", "1"}};
    router_.Serve(request, response);
    EXPECT_EQ(200, response.status) << target;
    EXPECT_EQ(body, response.body) << target;
    EXPECT_EQ(kCrossOriginHeaders, response.headers) << target;
  }
}

// "/PING" and "/ping/" count as unknown paths, because the match is exact, and so give 200 with an
// empty body.
TEST_F(RouterTest, EveryAnswerCarriesTheCrossOriginHeaders) {
  struct Case {
    std::string method, target;
    int status;
    std::string body;
  } cases[] = {
      {"OPTIONS", "/handle", 200, ""},  // preflight: the handler is not called
      {"OPTIONS", "/nowhere", 200, ""}, {"GET", "/ping", 200, "1.26"}, {"GET", "/ping?x=1", 200, "1.26"},
      {"GET", "/PING", 200, ""},        {"GET", "/ping/", 200, ""},    {"DELETE", "/unknown", 200, ""},
  };
  for (const Case& c : cases) {
    http::Response r = Serve(c.method, c.target);
    EXPECT_EQ(c.status, r.status) << c.method << " " << c.target;
    EXPECT_EQ(c.body, r.body) << c.method << " " << c.target;
    EXPECT_EQ(kCrossOriginHeaders, r.headers) << c.method << " " << c.target;
  }
  // "/handle" appears above only with OPTIONS, which returns before the lookup.
  EXPECT_EQ(0, calls_);

  http::Response r = Serve("POST", "/handle");
  EXPECT_EQ(1, calls_);
  EXPECT_EQ(404, r.status);
  // Index 0 is Access-Control-Allow-Origin, the first of the common headers; had SetHeader
  // appended instead, "*" would still stand here.
  EXPECT_EQ("replaced by the handler", r.headers[0].second);
}

TEST_F(RouterTest, ForeignOriginsAreRefusedBeforeAnyHandler) {
  struct Case {
    http::Pairs headers;
    bool allowed;
  } cases[] = {
      {{}, true},
      {{{"Origin", "https://local.example:14999"}}, true},
      {{{"origin", "HTTPS://LOCAL.EXAMPLE:14999"}}, true},
      {{{"Origin", "https://central.example:8443"}}, true},
      {{{"Origin", "https://extra.example"}}, true},
      {{{"Sec-Fetch-Site", "same-site"}}, true},
      {{{"Sec-Fetch-Site", "none"}}, true},
      {{{"Origin", "https://local.example:14998"}}, false},
      {{{"Origin", "http://local.example:14999"}}, false},
      {{{"Origin", "https://central.example"}}, false},
      {{{"Origin", "https://evil.example"}}, false},
      {{{"Origin", "null"}}, false},
      {{{"Origin", ""}}, false},
      {{{"Sec-Fetch-Site", "cross-site"}}, false},
      {{{"Origin", "https://extra.example"}, {"Sec-Fetch-Site", "cross-site"}}, true},
  };
  for (const Case& c : cases) {
    std::string label = c.headers.empty() ? "none" : c.headers[0].first + ": " + c.headers[0].second;
    for (const char* method : {"POST", "OPTIONS"}) {
      // Reset for each request, so that the counts below are 0 or 1.
      calls_ = 0;
      http::Response r = Serve(method, "/handle", c.headers);
      if (c.allowed) {
        // Compares only the number of headers, since the handler changes the first one's value on
        // POST.
        EXPECT_EQ(kCrossOriginHeaders.size(), r.headers.size()) << label;
        EXPECT_EQ(std::string(method) == "POST" ? 1 : 0, calls_) << label;
      } else {
        EXPECT_EQ(403, r.status) << label;
        EXPECT_EQ("", r.body) << label;
        EXPECT_TRUE(r.headers.empty()) << label;
        EXPECT_EQ(0, calls_) << label;
      }
    }
  }
}

TEST_F(RouterTest, OriginOfTheLocalHostFollowsTheConfiguredPort) {
  // Set after the router was built: the policy asks for the port through a function, so 16443 is
  // accepted at once and 14999 no longer is.
  https_port_ = 16443;
  EXPECT_EQ(200, Serve("GET", "/ping", {{"Origin", "https://local.example:16443"}}).status);
  EXPECT_EQ(403, Serve("GET", "/ping", {{"Origin", "https://local.example:14999"}}).status);
}

TEST_F(RouterTest, AdmissionDecidesBeforeTheBody) {
  struct Case {
    std::string method;
    std::string target;
    http::Pairs headers;
    std::optional<uint64_t> content_length;
    int refusal;
    bool at_once;
    uint64_t max_body;
  } cases[] = {
      {"POST", "/handle", {}, 100, 0, false, kMaxFormBody},
      {"POST", "/handle", {}, kMaxFormBody, 0, false, kMaxFormBody},
      {"POST", "/handle", {}, kMaxFormBody + 1, 413, false, kMaxFormBody},
      {"POST", "/handle", {}, std::nullopt, 0, false, kMaxFormBody},
      {"POST", "/handle", {{"Origin", "https://evil.example"}}, 32 << 20, 403, true, kSmallBody},
      {"POST", "/handle", {{"Sec-Fetch-Site", "cross-site"}}, 0, 403, true, kSmallBody},
      {"OPTIONS", "/handle", {}, kSmallBody + 1, 413, true, kSmallBody},
      {"GET", "/ping", {}, std::nullopt, 0, true, kSmallBody},
      {"POST", "/ping", {}, kSmallBody + 1, 413, true, kSmallBody},
      {"POST", "/nowhere", {}, kSmallBody, 0, true, kSmallBody},
  };
  for (const Case& c : cases) {
    http::Request head;
    head.method = c.method;
    head.target = c.target;
    head.headers = c.headers;
    http::ParseTarget(&head);
    Admission a = router_.Admit(head, c.content_length);
    std::string label = c.method + " " + c.target + " " + std::to_string(c.content_length.value_or(0));
    EXPECT_EQ(c.refusal, a.refusal) << label;
    if (c.refusal == 403) continue;
    EXPECT_EQ(c.at_once, a.at_once) << label;
    EXPECT_EQ(c.max_body, a.max_body) << label;
  }
}

}  // namespace
}  // namespace halvane::server
