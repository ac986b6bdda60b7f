#include "report/error_report.h"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "net/curl_http_client.h"
#include "report/sentry_envelope.h"
#include "support/fake_http_server.h"

namespace halvane::report {
namespace {

const char kPublic[] = "0123456789abcdef0123456789abcdef";
const char kSecret[] = "fedcba9876543210fedcba9876543210";

std::string DsnFor(int port) {
  return std::string("http://") + kPublic + ":" + kSecret + "@127.0.0.1:" + std::to_string(port) + "/7";
}

TEST(ErrorReportTest, DsnForms) {
  auto dsn = ParseDsn(DsnFor(8080));
  ASSERT_TRUE(dsn);
  EXPECT_EQ("http://127.0.0.1:8080/api/7/envelope/", dsn->envelope_url);
  EXPECT_EQ(kPublic, dsn->public_key);
  for (const char* bad : {"", "https://example.org/1", "https://abc:def@host/1",
                          "https://0123456789abcdef0123456789abcdef@host/1"}) {
    EXPECT_FALSE(ParseDsn(bad)) << bad;
  }
}

TEST(ErrorReportTest, CapturesNeverWaitAndDeliverTextKindAndPlace) {
  net::CurlHttpClient http;
  support::FakeHttpServer service;
  service.SetHang(true);
  base::BlockingPool pool;
  Reporter reporter(&http, pool, DsnFor(service.Port()), std::chrono::milliseconds(500));

  reporter.CaptureError(base::Status::Error(base::Code::kIo, "first"));
  ASSERT_TRUE(service.WaitForRequests(1, 10));
  // The service holds the first report unanswered; capturing again returns
  // all the same, while the first delivery is still waiting.
  reporter.CaptureError(base::Status::Error(base::Code::kIo, "second"));
  reporter.CaptureMessage("a message");
  EXPECT_EQ(1u, service.Received().size());
  // The held report times out, then the queued ones follow.
  ASSERT_TRUE(service.WaitForRequests(3, 30));

  support::FakeHttpServer working;
  Reporter second(&http, pool, DsnFor(working.Port()));
  const unsigned line = __LINE__ + 1;
  second.CaptureError(base::Status::Error(base::Code::kInvalidInput, "unexpected end of input"));
  ASSERT_TRUE(working.WaitForRequests(1, 30));
  auto requests = working.Received();
  const auto& last = requests.back();
  EXPECT_EQ("POST", last.method);
  EXPECT_EQ("/api/7/envelope/", last.target);
  EXPECT_NE(std::string::npos, last.headers.at("x-sentry-auth").find(std::string("sentry_key=") + kPublic));

  std::string body = last.body;
  size_t second_line = body.find('\n', body.find('\n') + 1);
  auto event = nlohmann::json::parse(body.substr(second_line + 1));
  const auto& exception = event["exception"]["values"][0];
  EXPECT_EQ("invalid_input", exception["type"]);
  EXPECT_EQ("unexpected end of input", exception["value"]);
  const auto& frame = exception["stacktrace"]["frames"][0];
  EXPECT_NE(std::string::npos, frame["filename"].get<std::string>().find("error_report_test.cpp"));
  EXPECT_EQ(line, frame["lineno"].get<unsigned>());
  EXPECT_NE(std::string::npos, frame["function"].get<std::string>().find("TestBody"));
}

TEST(ErrorReportTest, MalformedDsnDropsReports) {
  net::CurlHttpClient http;
  base::BlockingPool pool;
  support::FakeHttpServer service;
  const std::string at = "@127.0.0.1:" + std::to_string(service.Port()) + "/7";
  // Without its secret, or without any key, the DSN still names the service:
  // a report sent all the same would reach it.
  for (const std::string& dsn : {"http://" + std::string(kPublic) + at, "http://" + at.substr(1)}) {
    {
      Reporter reporter(&http, pool, dsn);
      reporter.CaptureError(base::Status::Error(base::Code::kIo, "dropped"));
      reporter.CaptureMessage("dropped too");
    }  // waits for whatever the reporter started
    EXPECT_TRUE(service.Received().empty()) << dsn;
  }
}

}  // namespace
}  // namespace halvane::report
