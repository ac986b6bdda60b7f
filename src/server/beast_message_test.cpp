#include "server/beast_message.h"

#include <gtest/gtest.h>

namespace halvane::server {
namespace {

namespace beast_http = boost::beast::http;

TEST(BeastMessageTest, CanonicalHeaderNames) {
  struct Case {
    std::string in, want;
  } cases[] = {
      {"P3P", "P3p"},
      {"content-type", "Content-Type"},
      {"ACCESS-CONTROL-ALLOW-ORIGIN", "Access-Control-Allow-Origin"},
      {"x-csrf-token", "X-Csrf-Token"},
      {"a--b", "A--B"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(c.want, CanonicalHeaderName(c.in)) << c.in;
}

TEST(BeastMessageTest, AnswerOnTheWire) {
  http::Response handler_typed;
  handler_typed.body = "<html></html>";
  handler_typed.SetHeader("content-type", "application/json");
  handler_typed.SetHeader("P3P", "x");

  http::Response sniffed;
  sniffed.body = "<html></html>";

  http::Response empty;
  empty.status = 401;

  http::Response odd_status;
  odd_status.status = 42;

  BeastResponse a = ToBeast(handler_typed, 11, true);
  EXPECT_EQ("application/json", a[beast_http::field::content_type]);
  EXPECT_EQ("x", a["P3p"]);
  EXPECT_EQ("13", a[beast_http::field::content_length]);
  EXPECT_TRUE(a.keep_alive());

  BeastResponse b = ToBeast(sniffed, 11, false);
  EXPECT_EQ("text/html; charset=utf-8", b[beast_http::field::content_type]);
  EXPECT_FALSE(b.keep_alive());

  BeastResponse c = ToBeast(empty, 10, true);
  EXPECT_EQ(401u, c.result_int());
  EXPECT_EQ(c.end(), c.find(beast_http::field::content_type));
  EXPECT_EQ("0", c[beast_http::field::content_length]);

  EXPECT_EQ(500u, ToBeast(odd_status, 11, true).result_int());
}

TEST(BeastMessageTest, RequestKeepsHeadersAndParsesTheForm) {
  BeastRequest message{beast_http::verb::post, "/login?token=q", 11};
  message.set(beast_http::field::content_type, "application/x-www-form-urlencoded");
  message.set("X-Mixed-Case", "v");
  message.body() = "token=b";
  http::Request request = FromBeast(message);
  EXPECT_EQ("POST", request.method);
  EXPECT_EQ("/login", request.path);
  EXPECT_EQ("b", request.FormValue("token"));
  EXPECT_EQ("v", request.Header("x-mixed-case"));
}

}  // namespace
}  // namespace halvane::server
