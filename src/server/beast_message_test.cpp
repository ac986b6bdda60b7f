#include "server/beast_message.h"

#include <gtest/gtest.h>

namespace halvane::server {
namespace {

namespace beast_http = boost::beast::http;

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
