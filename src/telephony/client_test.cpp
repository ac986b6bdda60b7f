#include "telephony/client.h"

#include <gtest/gtest.h>

#include <memory>

#include "support/fake_http_client.h"

namespace halvane::telephony {
namespace {

class TelephonyClientTest : public ::testing::Test {
 protected:
  support::FakeHttpClient http_;
};

constexpr char kHost[] = "fritz.box.test";

TEST_F(TelephonyClientTest, DecodesOnlyTheFritzBoxKeysOverTheDefaults) {
  struct Case {
    const char* body;
    FritzboxConfig want;
  };
  // The expected records are filled by position: login, password, host, port, monitor port, token.
  // All six are strings, so reordering the fields of FritzboxConfig would still compile and shift
  // the values.
  const Case kCases[] = {
      {"{}", {"", "", "fritz.box.test", "49000", "1012", ""}},
      {R"({"fb_login":"u","fb_password":"p","fb_host":"10.0.0.1","fb_port":"49443","fb_monitor_port":"1013"})",
       {"u", "p", "10.0.0.1", "49443", "1013", ""}},
      // An empty string replaces the default; null and unknown keys leave it; the token never comes from here.
      {R"({"fb_port":"","fb_host":null,"Token":"from-answer","fb_extra":1})",
       {"", "", "fritz.box.test", "", "1012", ""}},
  };
  for (const auto& c : kCases) {
    // A new record for each case, or a key decoded in one body would show up as a default in the
    // next.
    FritzboxConfig got = DefaultFritzboxConfig(kHost);
    ASSERT_TRUE(DecodeFritzboxConfig(c.body, &got).ok()) << c.body;
    EXPECT_EQ(c.want.login, got.login) << c.body;
    EXPECT_EQ(c.want.password, got.password) << c.body;
    EXPECT_EQ(c.want.host, got.host) << c.body;
    EXPECT_EQ(c.want.port, got.port) << c.body;
    EXPECT_EQ(c.want.monitor_port, got.monitor_port) << c.body;
    // The third body carries "from-answer" under "Token"; a decoder that took it over would fail
    // here.
    EXPECT_EQ("", got.token) << c.body;
  }
}

TEST_F(TelephonyClientTest, RejectsBodiesThatAreNoSettingsObject) {
  struct Case {
    const char* body;
    const char* want;
  };
  // The last body shows that the whole text must be JSON: the object ends at column 2, and the
  // stray "x" is reported at column 4.
  const Case kCases[] = {
      {R"({"fb_port":49000})", "cannot decode number into the text field fb_port"},
      {R"({"fb_login":["a"]})", "cannot decode array into the text field fb_login"},
      {"[]", "cannot decode array into the settings"},
      {"", "parse error at line 1, column 1: "},
      {"Invalid access key", "parse error at line 1, column 1: "},
      {"{} x", "parse error at line 1, column 4: "},
  };
  for (const auto& c : kCases) {
    FritzboxConfig got = DefaultFritzboxConfig(kHost);
    base::Status status = DecodeFritzboxConfig(c.body, &got);
    ASSERT_FALSE(status.ok()) << c.body;
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // that leaves the parser's wording after the position free.
    EXPECT_EQ(0u, status.text().rfind(c.want, 0)) << c.body << " gave " << status.text();
  }
}

TEST_F(TelephonyClientTest, LoggableJsonHidesPasswordAndTokenAndEmptyFields) {
  FritzboxConfig config{"agent<1>", "secret-pw", "fritz.box.test", "", "1012", "api-token"};
  EXPECT_EQ(R"({"fb_login":"agent\u003c1\u003e","fb_host":"fritz.box.test","fb_monitor_port":"1012"})",
            LoggableJson(config));
}

TEST_F(TelephonyClientTest, BuildsTheSoapRequestOnTheBaseUrl) {
  FritzboxConfig config{"u", "p", "127.0.0.1", "49000", "1012", "t"};
  auto client = std::make_unique<TelephonyClient>(http_, config);
  EXPECT_EQ("http://127.0.0.1:49000", client->Url());

  net::HttpRequest request;
  ASSERT_TRUE(client->GetRequest("upnp/control/x_voip", "urn:x#Act", "<xml/>", &request).ok());
  EXPECT_EQ("POST", request.method);
  EXPECT_EQ("http://127.0.0.1:49000/upnp/control/x_voip", request.url);
  EXPECT_EQ("<xml/>", request.body);
  using Header = std::pair<std::string, std::string>;
  // The vectors compare equal only with the same headers in the same order. The extra parentheses
  // keep the commas inside the braces from splitting the macro's arguments.
  EXPECT_EQ((std::vector<Header>{{"Content-Type", "text/xml; charset=\"utf-8\""}, {"Soapaction", "urn:x#Act"}}),
            request.headers);
  // The credentials travel with the exchange only, never inside the request.
  EXPECT_FALSE(request.digest_login.has_value());
}

TEST_F(TelephonyClientTest, EmptyPortLeavesTheBaseUrlEndingInColon) {
  FritzboxConfig config = DefaultFritzboxConfig(kHost);
  ASSERT_TRUE(DecodeFritzboxConfig(R"({"fb_port":""})", &config).ok());
  EXPECT_EQ("http://fritz.box.test:", TelephonyClient(http_, config).Url());
}

TEST_F(TelephonyClientTest, RequestForAHostThatNoUrlCanHoldIsNotBuilt) {
  // Construction accepts the host with its space; the error appears only when GetRequest builds
  // the URL.
  auto client =
      std::make_unique<TelephonyClient>(http_, FritzboxConfig{"u", "p", "bad host", "49000", "1012", ""});
  net::HttpRequest request;
  base::Status status = client->GetRequest("upnp/control/x_voip", "a", "", &request);
  ASSERT_FALSE(status.ok());
  EXPECT_NE(std::string::npos, status.text().find("cannot build the request for http://bad host:49000/"))
      << status.text();
}

}  // namespace
}  // namespace halvane::telephony
