#include "targets/irisplus_client/irisplus_client.h"

#include <gtest/gtest.h>

#include <vector>

#include "config/configuration.h"
#include "config/settings.h"
#include "support/fake_http_client.h"
#include "support/log_capture.h"
#include "support/tcp_sink.h"
#include "support/test_services.h"

namespace halvane::irisplus_client {
namespace {

// Captured log lines end in a blank, so the expected texts here and below carry one too.
const std::string kCompat = "[INFO] IRIS.plus compatibility for tcp/13000 ";
// These stop right before the encoded payload. A case appends it for the expected URL, but
// prepares an answer with the bare prefix.
const std::string kFirst = "https://irisplus.test:13001/?request=";
const std::string kDefault = "https://irisplus.test:4747/?request=";
const std::string kUap = "http://localhost:5322/?request=";
const std::string kConvert = "https://central.test/halvane/convert";

class IrisPlusClientTest : public testing::Test {
 protected:
  // Static because it is called to initialize ts_, before the fixture is fully built.
  static config::Settings TestSettings() {
    config::Settings settings;
    settings.central_host = "central.test";
    settings.irisplus_host = "irisplus.test";
    return settings;
  }

  static void SetIrisPlusPort(support::TestServices& ts) {
    ts.Configuration().Update([](config::ConfigValues& v) { v.destination_ports["irisPlus"] = 13001; });
  }

  void SetUp() override { SetIrisPlusPort(ts_); }

  // A target whose TCP port refuses, so that every call takes the HTTP way.
  IrisPlusClient OverHttp() { return IrisPlusClient(ts_.Services(), refusing_.Port()); }

  // Lists the URLs in the order of the requests, which lets a case check the order of the chain as
  // well as its length.
  std::vector<std::string> Urls() {
    std::vector<std::string> out;
    for (const net::HttpRequest& r : http_.Requests()) out.push_back(r.url);
    return out;
  }

  support::FakeHttpClient http_;
  support::TestServices ts_{http_, TestSettings()};
  support::LogCapture& log_ = ts_.Log();
  support::RefusingPort refusing_;
};

TEST_F(IrisPlusClientTest, TcpPortTakesDataUnconvertedWithLineFeedAndEndsTheCall) {
  support::TcpSink iris;
  IrisPlusClient target(ts_.Services(), iris.Port());
  const std::string data = "<GATE2MX a='b c'>\n</GATE2MX>";

  EXPECT_FALSE(target.Handle("token", data));

  ASSERT_TRUE(iris.WaitForDeliveries(1, 10));
  EXPECT_EQ(std::vector<std::string>{data + "\n"}, iris.Deliveries());
  EXPECT_TRUE(http_.Requests().empty());
  EXPECT_EQ(std::vector<std::string>{kCompat}, log_.Lines());
}

TEST_F(IrisPlusClientTest, FirstAnsweringAddressEndsTheChainWhateverItsStatus) {
  struct Case {
    std::string answering;  // empty: nothing answers
    std::vector<std::string> want_urls;
    std::vector<std::string> want_log_tail;  // after the "ENCODED:" line
  } cases[] = {
      {kFirst, {kFirst + "x"}, {"[INFO] transmitted successfully "}},
      {kUap,
       {kFirst + "x", kDefault + "x", kUap + "x"},
       {"[WARNING] Unable to connect to local IRIS.plus: Connection refused ",
        "[INFO] use default port 4747 instead.. ",
        "[WARNING] Unable to connect to default IRIS.plus: Connection refused ",
        "[INFO] use UAP port 5322 instead.. ", "[INFO] transmitted successfully "}},
      {"",
       {kFirst + "x", kDefault + "x", kUap + "x"},
       {"[WARNING] Unable to connect to local IRIS.plus: Connection refused ",
        "[INFO] use default port 4747 instead.. ",
        "[WARNING] Unable to connect to default IRIS.plus: Connection refused ",
        "[INFO] use UAP port 5322 instead.. ",
        "[WARNING] Unable to connect to UAP IRIS.plus: Connection refused "}},
  };
  for (const Case& c : cases) {
    support::FakeHttpClient http;
    if (!c.answering.empty()) http.Answer(c.answering, {500, "error page"});
    support::TestServices ts(http, TestSettings());
    SetIrisPlusPort(ts);
    IrisPlusClient target(ts.Services(), refusing_.Port());

    std::optional<targets::Error> error = target.Handle("", "x");

    if (c.answering.empty()) {
      ASSERT_TRUE(error);
      EXPECT_EQ(404, error->http_code);
      EXPECT_EQ("Unable to connect to IRIS.plus", error->status.text());
    } else {
      EXPECT_FALSE(error) << c.answering;
    }
    std::vector<std::string> sent;
    for (const net::HttpRequest& r : http.Requests()) {
      EXPECT_EQ("GET", r.method);
      sent.push_back(r.url);
    }
    EXPECT_EQ(c.want_urls, sent) << c.answering;
    std::vector<std::string> want_log = {kCompat, "[INFO] CONVERTER RESPONSE: x ",
                                         "[INFO] ENCODED: " + kFirst + "x "};
    want_log.insert(want_log.end(), c.want_log_tail.begin(), c.want_log_tail.end());
    EXPECT_EQ(want_log, ts.Log().Lines()) << c.answering;
  }
}

TEST_F(IrisPlusClientTest, DataWithBlanksAndAmpersandsIsTheSingleRequestValue) {
  http_.Answer(kFirst, {200, ""});
  IrisPlusClient target = OverHttp();
  EXPECT_FALSE(target.Handle("", "<a b='1 2'>x&y=z</a>"));
  // A blank becomes "+", "&" becomes "%26" and "=" becomes "%3D", so "y=z" stays inside the value
  // instead of turning into a parameter of its own.
  EXPECT_EQ(std::vector<std::string>{kFirst + "%3Ca+b%3D%271+2%27%3Ex%26y%3Dz%3C%2Fa%3E"}, Urls());
}

TEST_F(IrisPlusClientTest, Gate2mxDataGoesThroughConverterAndItsAnswerOfAnyStatusIsSent) {
  // The converter answers with an error status, and its page must still be passed on as the
  // payload.
  http_.Answer(kConvert, {500, "<html>converter broke</html>"});
  http_.Answer(kFirst, {200, ""});
  IrisPlusClient target = OverHttp();

  EXPECT_FALSE(target.Handle("", "<GATE2MX>a b</GATE2MX>"));

  std::vector<net::HttpRequest> sent = http_.Requests();
  ASSERT_EQ(2u, sent.size());
  EXPECT_EQ("POST", sent[0].method);
  EXPECT_EQ(kConvert, sent[0].url);
  EXPECT_EQ((std::vector<std::pair<std::string, std::string>>{
                {"Content-Type", "application/x-www-form-urlencoded"}}),
            sent[0].headers);
  // The fields keep the order in which the client lists them, data before target, so the body can
  // be compared as one string.
  const std::string form = "data=%3CGATE2MX%3Ea+b%3C%2FGATE2MX%3E&target=irisplus";
  EXPECT_EQ(form, sent[0].body);
  EXPECT_EQ(kFirst + "%3Chtml%3Econverter+broke%3C%2Fhtml%3E", sent[1].url);
  std::vector<std::string> lines = log_.Lines();
  // The five are the compatibility note, the form sent to the converter, its response, the encoded
  // URL and the success note.
  ASSERT_EQ(5u, lines.size());
  EXPECT_EQ("[INFO] " + form + " ", lines[1]);
  EXPECT_EQ("[INFO] CONVERTER RESPONSE: <html>converter broke</html> ", lines[2]);
}

TEST_F(IrisPlusClientTest, UnreachableConverterEndsTheCallBeforeAnyLocalAttempt) {
  // The first local address would answer, so its absence from the URLs below proves that the call
  // stopped at the converter.
  http_.Answer(kFirst, {200, ""});
  IrisPlusClient target = OverHttp();

  // The marker stands after other text here, which must still lead to the converter.
  std::optional<targets::Error> error = target.Handle("", "x <GATE2MX/>");

  ASSERT_TRUE(error);
  EXPECT_EQ(404, error->http_code);
  EXPECT_EQ("Unable to connect to converter", error->status.text());
  EXPECT_EQ(std::vector<std::string>{kConvert}, Urls());
  // As the last line logged, the warning also shows that no local attempt followed it.
  EXPECT_EQ("[WARNING] [IRISplus] Unable to connect to converter Connection refused ", log_.Lines().back());
}

}  // namespace
}  // namespace halvane::irisplus_client
