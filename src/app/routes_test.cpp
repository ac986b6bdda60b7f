#include "app/routes.h"

#include <gtest/gtest.h>

#include <boost/asio/io_context.hpp>

#include "config/configuration.h"
#include "config/settings.h"
#include "http/form.h"
#include "server/http_server.h"
#include "support/log_capture.h"
#include "support/test_services.h"

namespace halvane::app {
namespace {

TEST(RoutesTest, RouteTableServesTheRouterEndpoints) {
  // The components behind other routes; none of them is started here.
  boost::asio::io_context network;
  support::TestServices services;
  app_starter::AppStarter starter(services.Services());
  telephony::Telephony telephony(services.Services(), network);
  crs_transfer::CrsTransfer crs_transfer(services.Services());
  Transfer transfer(services.Services(), network);
  support::LogCapture& log = services.Log();
  RunningListeners listeners;
  const config::Settings settings;
  hosts::LocalHostNames hosts(services.Services());
  update::SelfUpdate update(services.Services());
  StatusPage status({settings, services.Configuration(), log.Log(), listeners, hosts, update, telephony,
                     crs_transfer, transfer.BrowserHub()});
  server::HttpServer router(Routes({services.Services(), starter, telephony, crs_transfer, transfer, status}),
                            server::OriginPolicy{});
  auto serve_real = [&](const std::string& method, const std::string& target, const std::string& body = "") {
    http::Request request;
    request.method = method;
    request.target = target;
    request.body = body;
    if (!body.empty()) request.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    EXPECT_TRUE(http::ParseRequest(&request).ok());
    http::Response response;
    router.Serve(request, response);
    return response;
  };

  EXPECT_EQ("1.26", serve_real("GET", "/ping").body);
  EXPECT_EQ(401, serve_real("GET", "/login").status);
  EXPECT_EQ(401, serve_real("POST", "/login?tok=1", "tokens=x").status);

  EXPECT_EQ(200, serve_real("POST", "/login?token=from-query", "token=from+body%21").status);
  EXPECT_EQ("from body!", services.Configuration().Token());
  EXPECT_EQ(200, serve_real("GET", "/login?token=").status);
  EXPECT_EQ("", services.Configuration().Token());
  EXPECT_EQ(200, serve_real("PUT", "/login?token=s%C3%A9cret%FF").status);
  EXPECT_EQ(
      "s\xC3\xA9"
      "cret\xFF",
      services.Configuration().Token());

  http::Response config = serve_real("GET", "/config");
  EXPECT_EQ(200, config.status);
  EXPECT_NE(std::string::npos, config.body.find("\"token\":\"s\xC3\xA9"
                                                "cret\xEF\xBF\xBD\""))
      << config.body;

  std::vector<std::string> lines = log.Lines();
  ASSERT_EQ(3u, lines.size());
  for (const std::string& line : lines) EXPECT_EQ("[INFO] Logged in as  ", line);
}

}  // namespace
}  // namespace halvane::app
