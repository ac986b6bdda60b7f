/*
 * Checks the two pure helpers of the webhook, the cut of a chunk and the building of its address,
 * without any network traffic.
 */
#include "telephony/webhook.h"

#include <gtest/gtest.h>

namespace halvane::telephony {
namespace {

TEST(WebhookBody, KeepsTheChunkUpToItsLastSemicolon) {
  struct Case {
    const char* chunk;
    std::optional<std::string> want;
  };
  // Only the last ";" counts: line breaks between complete lines stay in the body, while those
  // after it are cut.
  const Case kCases[] = {
      {"24.05.24 10:00:00;RING;0;0301234;12345;SIP0;\r\n", "24.05.24 10:00:00;RING;0;0301234;12345;SIP0;"},
      {"a;RING;\r\nb;CONNECT;\r\n", "a;RING;\r\nb;CONNECT;"},
      {"a;RI", "a;"},  // a line split over reads: the tail after the last ";" goes
      {"NG;0;\r\n", "NG;0;"},
      {";", ";"},
      {"no separator\r\n", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : kCases) EXPECT_EQ(c.want, WebhookBody(c.chunk)) << c.chunk;
}

// Unescaped, the "/", "?" and "#" of the token would split the path or start a query or fragment.
TEST(WebhookUrl, CarriesTheTokenAsOnePathSegment) {
  EXPECT_EQ("https://api.test:8443/tamsa/phone-system/webhook/a%2Fb%3Fc%20d%23e",
            WebhookUrl("api.test:8443", "a/b?c d#e"));
  EXPECT_EQ("https://api.test:8443/tamsa/phone-system/webhook/", WebhookUrl("api.test:8443", ""));
}

}  // namespace
}  // namespace halvane::telephony
