#include "targets/ostra_client/ostra_client.h"

#include <gtest/gtest.h>

#include <latch>
#include <thread>
#include <vector>

#include "config/configuration.h"
#include "config/settings.h"
#include "support/fake_http_client.h"
#include "support/log_capture.h"
#include "support/test_services.h"

namespace halvane::ostra_client {
namespace {

// The closing quote need not be of the opening kind, and the name may be the tail of a longer
// word, as in xapplication. In application=application='b' the first hit fails at the letter after
// its "=", and the search goes on one character later, so the second hit is still found. A digit,
// a non-ASCII byte, an empty value, a missing quote or blanks around "=" leave the text alone.
TEST(RewriteApplicationTest, RewritesOnlyLetterValuesInQuotes) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"<b application='tour'>", "<b application=\"ostra\">"},
      {"<b application=\"Tour\"/>", "<b application=\"ostra\"/>"},
      {"application=\"abc'", "application=\"ostra\""},
      {"<a application='x'/><b application=\"yz\"/>", "<a application=\"ostra\"/><b application=\"ostra\"/>"},
      {"xapplication='b'y", "xapplication=\"ostra\"y"},
      {"application=application='b'", "application=application=\"ostra\""},
      {"application=\"abc1\"", "application=\"abc1\""},
      {"Application=\"abc\"", "Application=\"abc\""},
      {"application = \"abc\"", "application = \"abc\""},
      {"application=\"\"", "application=\"\""},
      {"application=abc", "application=abc"},
      {"application=\"abc", "application=\"abc"},
      {"application=\"\xc3\xa4\"", "application=\"\xc3\xa4\""},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.want, RewriteApplication(c.in)) << c.in;
}

TEST(RewriteApplicationTest, LongValueDoesNotExhaustTheStack) {
  std::string data = "<b application=\"" + std::string(5'000'000, 'a') + "\"/>";
  EXPECT_EQ("<b application=\"ostra\"/>", RewriteApplication(data));
}

class OstraClientTest : public testing::Test {
 protected:
  static config::Settings TestSettings() {
    config::Settings settings;
    // The port is part of the host text and so appears in the URL expected below.
    settings.central_host = "central.test:8443";
    return settings;
  }

  support::FakeHttpClient http_;
  support::TestServices ts_{http_, TestSettings()};
  support::LogCapture& log_ = ts_.Log();
};

TEST_F(OstraClientTest, EmptyTokenIsUnauthorizedAndSendsNothing) {
  OstraClient target(ts_.Services());
  for (const char* data : {"<b application='x'/>", ""}) {
    std::optional<targets::Error> error = target.Handle("", data);
    ASSERT_TRUE(error) << data;
    EXPECT_EQ(401, error->http_code);
    EXPECT_EQ("Unauthorized", error->status.text());
  }
  EXPECT_TRUE(http_.Requests().empty());
  EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(OstraClientTest, PostsSortedFormToImportAndLogsAnswerOfAnyStatus) {
  http_.Answer("https://central.test:8443/ostra/import/", {500, "import failed"});
  OstraClient target(ts_.Services());

  EXPECT_FALSE(target.Handle("to ken&=", "<b application='x'> a&b"));
  EXPECT_FALSE(target.Handle("t", ""));

  std::vector<net::HttpRequest> sent = http_.Requests();
  ASSERT_EQ(2u, sent.size());
  EXPECT_EQ("POST", sent[0].method);
  EXPECT_EQ("https://central.test:8443/ostra/import/", sent[0].url);
  EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{
                {"Content-Type", "application/x-www-form-urlencoded"}}),
            sent[0].headers);
  EXPECT_EQ("token=to+ken%26%3D&xml=%3Cb+application%3D%22ostra%22%3E+a%26b", sent[0].body);
  EXPECT_EQ("token=t&xml=", sent[1].body);
  EXPECT_EQ((std::vector<std::string>{"[INFO] OSTRA responded: import failed ",
                                      "[INFO] OSTRA responded: import failed "}),
            log_.Lines());
}

TEST_F(OstraClientTest, NoAnswerIsNotFoundWithoutLogLine) {
  OstraClient target(ts_.Services());
  std::optional<targets::Error> error = target.Handle("token", "<x/>");
  ASSERT_TRUE(error);
  EXPECT_EQ(404, error->http_code);
  EXPECT_EQ("Unable to connect to local Ostra", error->status.text());
  EXPECT_EQ(1u, http_.Requests().size());
  EXPECT_TRUE(log_.Lines().empty());
}

TEST_F(OstraClientTest, CoincidingCallsAllGoOutThroughTheSharedClient) {
  constexpr int kCalls = 8;
  http_.Answer("https://", {200, ""});
  // No call is answered before all of them are inside the client.
  http_.AnswerTogether(kCalls);
  OstraClient target(ts_.Services());
  std::latch start(kCalls);
  std::vector<std::thread> callers;
  for (int i = 0; i < kCalls; ++i) {
    callers.emplace_back([&] {
      start.arrive_and_wait();
      EXPECT_FALSE(target.Handle("token", "<x/>"));
    });
  }
  for (std::thread& t : callers) t.join();
  EXPECT_EQ(static_cast<size_t>(kCalls), http_.Requests().size());
}

}  // namespace
}  // namespace halvane::ostra_client
