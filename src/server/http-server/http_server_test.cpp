#include "server/http-server/http_server.h"

#include <gtest/gtest.h>

#include "config/configuration.h"
#include "config/settings.h"
#include "support/log_capture.h"
#include "server/http-server/form.h"

namespace http_server {
namespace {

const Pairs kCrossOriginHeaders = {
    {"Access-Control-Allow-Origin", "*"},
    {"Access-Control-Allow-Methods", "POST, GET, OPTIONS, PUT, DELETE"},
    {"Access-Control-Allow-Headers",
     "Accept, Content-Type, Content-Length, Accept-Encoding, X-CSRF-Token, Authorization, Auth-Token, "
     "X-Requested-With"},
    {"P3P", "CP=\"CURa ADMa DEVa PSAo PSDo OUR BUS UNI PUR INT DEM STA PRE COM NAV OTC NOI DSP COR\""},
};

class RouterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    config::Settings settings;
    settings.local_host = "local.example";
    settings.central_host = "central.example:8443";
    settings.allowed_origins = {"https://extra.example"};
    config::InstallSettings(settings);
    config::InitConfig("1.26");
  }

  Response serve(const std::string& method, const std::string& target, Pairs headers = {},
                 const std::string& body = "") {
    Request request;
    request.method = method;
    request.target = target;
    request.headers = std::move(headers);
    request.body = body;
    ParseRequest(&request);
    Response response;
    router_.ServeHTTP(request, response);
    return response;
  }

  int calls_ = 0;
  HttpServer router_{std::map<std::string, Handler>{
      {"/ping", [](const Request&, Response& r) { r.body = config::Config().GetVersion(); }},
      {"/handle", [this](const Request&, Response& r) {
         ++calls_;
         r.status = 404;
         r.SetHeader("Access-Control-Allow-Origin", "replaced by the handler");
       }},
  }};
};

TEST_F(RouterTest, EveryAnswerCarriesTheCrossOriginHeaders) {
  struct Case {
    std::string method, target;
    int status;
    std::string body;
  } cases[] = {
      {"OPTIONS", "/handle", 200, ""},  // preflight: the handler is not called
      {"OPTIONS", "/nowhere", 200, ""},
      {"GET", "/ping", 200, "1.26"},
      {"GET", "/ping?x=1", 200, "1.26"},
      {"GET", "/PING", 200, ""},
      {"GET", "/ping/", 200, ""},
      {"DELETE", "/unknown", 200, ""},
  };
  for (const Case& c : cases) {
    Response r = serve(c.method, c.target);
    EXPECT_EQ(c.status, r.status) << c.method << " " << c.target;
    EXPECT_EQ(c.body, r.body) << c.method << " " << c.target;
    EXPECT_EQ(kCrossOriginHeaders, r.headers) << c.method << " " << c.target;
  }
  EXPECT_EQ(0, calls_);

  Response r = serve("POST", "/handle");
  EXPECT_EQ(1, calls_);
  EXPECT_EQ(404, r.status);
  EXPECT_EQ("replaced by the handler", r.headers[0].second);
}

TEST_F(RouterTest, ForeignOriginsAreRefusedBeforeAnyHandler) {
  struct Case {
    Pairs headers;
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
      calls_ = 0;
      Response r = serve(method, "/handle", c.headers);
      if (c.allowed) {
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
  config::Config().Update([](config::ConfigValues& v) { v.HTTPSPort = 16443; });
  EXPECT_EQ(200, serve("GET", "/ping", {{"Origin", "https://local.example:16443"}}).status);
  EXPECT_EQ(403, serve("GET", "/ping", {{"Origin", "https://local.example:14999"}}).status);
}

TEST_F(RouterTest, OnlyBlockingRoutesLeaveTheIoThread) {
  auto inline_answer = [&](const std::string& method, const std::string& target, Pairs headers = {}) {
    Request request;
    request.method = method;
    request.target = target;
    request.headers = std::move(headers);
    ParseRequest(&request);
    return router_.AnswersInline(request);
  };
  EXPECT_FALSE(inline_answer("POST", "/handle"));
  EXPECT_TRUE(inline_answer("OPTIONS", "/handle"));
  EXPECT_TRUE(inline_answer("POST", "/handle", {{"Origin", "https://evil.example"}}));
  EXPECT_TRUE(inline_answer("GET", "/ping"));
  EXPECT_TRUE(inline_answer("GET", "/nowhere"));
}

TEST_F(RouterTest, RouteTableServesTheRouterEndpoints) {
  testing_support::LogCapture log;
  HttpServer router;
  auto serve_real = [&](const std::string& method, const std::string& target, const std::string& body = "") {
    Request request;
    request.method = method;
    request.target = target;
    request.body = body;
    if (!body.empty()) request.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    ParseRequest(&request);
    Response response;
    router.ServeHTTP(request, response);
    return response;
  };

  EXPECT_EQ("1.26", serve_real("GET", "/ping").body);
  EXPECT_EQ(401, serve_real("GET", "/login").status);
  EXPECT_EQ(401, serve_real("POST", "/login?tok=1", "tokens=x").status);

  EXPECT_EQ(200, serve_real("POST", "/login?token=from-query", "token=from+body%21").status);
  EXPECT_EQ("from body!", config::Config().Token());
  EXPECT_EQ(200, serve_real("GET", "/login?token=").status);
  EXPECT_EQ("", config::Config().Token());
  EXPECT_EQ(200, serve_real("PUT", "/login?token=s%C3%A9cret%FF").status);
  EXPECT_EQ("s\xC3\xA9" "cret\xFF", config::Config().Token());

  Response config = serve_real("GET", "/config");
  EXPECT_EQ(200, config.status);
  EXPECT_NE(std::string::npos, config.body.find("\"token\":\"s\xC3\xA9" "cret\xEF\xBF\xBD\"")) << config.body;

  std::vector<std::string> lines = log.lines();
  ASSERT_EQ(3u, lines.size());
  for (const std::string& line : lines) EXPECT_EQ("[INFO] Logged in as  ", line);
}

}  // namespace
}  // namespace http_server
