#include "net/curl_http_client.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <optional>
#include <string>

#include "support/fake_http_server.h"
#include "support/fake_program.h"
#include "support/loopback_listener.h"
#include "support/stalling_peer.h"

namespace halvane::net {
namespace {

using std::chrono::milliseconds;
using support::StallingPeer;

std::string UrlOf(int port, const std::string& path) { return "http://127.0.0.1:" + std::to_string(port) + path; }

TEST(CurlHttpClientTest, StalledExchangesEndAtTheirLimit) {
  CurlHttpClient client;
  const struct {
    const char* name;
    StallingPeer::Step step;
    milliseconds connect_timeout;
    milliseconds idle_timeout;
    std::optional<milliseconds> timeout;
    const char* want_text;
  } kCases[] = {
      {"connect never completes", StallingPeer::Step::kConnect, milliseconds(300), milliseconds(60'000), {}, ""},
      {"no answer", StallingPeer::Step::kAnswer, milliseconds(60'000), milliseconds(300), {}, "no byte moved"},
      {"head, then nothing",
       StallingPeer::Step::kBody,
       milliseconds(60'000),
       milliseconds(300),
       {},
       "no byte moved"},
      {"whole-exchange limit is shorter", StallingPeer::Step::kAnswer, milliseconds(60'000), milliseconds(60'000),
       milliseconds(300), ""},
  };
  for (const auto& c : kCases) {
    StallingPeer peer(c.step);
    HttpRequest request;
    request.url = peer.Url("/import");
    request.connect_timeout = c.connect_timeout;
    request.idle_timeout = c.idle_timeout;
    request.timeout = c.timeout;
    HttpResponse response;
    auto started = std::chrono::steady_clock::now();
    base::Status status = client.Fetch(request, &response);
    auto took = std::chrono::steady_clock::now() - started;
    EXPECT_FALSE(status.ok()) << c.name;
    EXPECT_NE(std::string::npos, status.text().find(c.want_text)) << c.name << ": " << status.text();
    // Far below every limit the case leaves at its default: the short one ended it.
    EXPECT_LT(took, std::chrono::seconds(20)) << c.name;
  }
}

TEST(CurlHttpClientTest, ABodyThatKeepsMovingOutlastsTheIdleLimit) {
  CurlHttpClient client;
  StallingPeer peer(StallingPeer::Step::kTrickle);
  HttpRequest request;
  request.url = peer.Url("/slow");
  request.idle_timeout = milliseconds(400);  // the whole body takes about 1 s
  HttpResponse response;
  base::Status status = client.Fetch(request, &response);
  ASSERT_TRUE(status.ok()) << status.text();
  EXPECT_EQ("xxxxxxxxxx", response.body);
}

TEST(CurlHttpClientTest, HeadersWithLineBreaksOrNulAreRefusedBeforeConnecting) {
  CurlHttpClient client;
  const struct {
    std::string name;
    std::string value;
  } kCases[] = {
      {"X-API-SECRET", "t\r\nX-Extra: 1"}, {"X-API-SECRET", "t\nX-Extra: 1"},
      {"X-API-SECRET", "t\rX-Extra: 1"},   {"X-API-SECRET", std::string("t\0cut", 5)},
      {"X-Extra: 1\r\nX-API-SECRET", "t"}, {std::string("X-API\0SECRET", 12), "t"},
  };
  support::LoopbackListener peer;
  for (const auto& c : kCases) {
    HttpRequest request;
    request.url = UrlOf(peer.Port(), "/config");
    request.headers = {{"Accept", "*/*"}, {c.name, c.value}};
    HttpResponse response;
    base::Status status = client.Fetch(request, &response);
    EXPECT_FALSE(status.ok()) << c.name << ": " << c.value;
    EXPECT_EQ(std::string::npos, status.text().find("X-Extra")) << status.text();
  }
  EXPECT_EQ(0u, peer.AcceptPending());
}

TEST(CurlHttpClientTest, EmptyHeaderValueIsSentAndContentTypeOnlyLeftOutWhenAsked) {
  CurlHttpClient client;
  support::TempDir dir;
  std::ofstream(dir.File("crs.txt")) << "raw bytes";
  support::FakeHttpServer peer;

  HttpRequest upload;
  upload.method = "POST";
  upload.url = UrlOf(peer.Port(), "/upload");
  upload.body_file = dir.File("crs.txt");
  upload.headers = {{"X-API-SECRET", ""}};
  upload.omit_content_type = true;
  HttpResponse response;
  ASSERT_TRUE(client.Fetch(upload, &response).ok());

  HttpRequest form = upload;
  form.omit_content_type = false;
  ASSERT_TRUE(client.Fetch(form, &response).ok());

  auto received = peer.Received();
  ASSERT_EQ(2u, received.size());
  EXPECT_EQ("raw bytes", received[0].body);
  EXPECT_EQ(1u, received[0].headers.count("x-api-secret"));
  EXPECT_EQ("", received[0].headers["x-api-secret"]);
  EXPECT_EQ(0u, received[0].headers.count("content-type"));
  // Without the flag libcurl declares a form, which is what the flag is for.
  EXPECT_EQ(1u, received[1].headers.count("content-type"));
}

TEST(CurlHttpClientTest, PathIsSentAsGivenWithoutDotSegmentsRemoved) {
  CurlHttpClient client;
  support::FakeHttpServer peer;
  const struct {
    std::string path;
    std::string want;
  } kCases[] = {
      {"/sso/cosmo/" + PathSegmentEscape(".."), "/sso/cosmo/%2E%2E"},
      {"/sso/cosmo/" + PathSegmentEscape("."), "/sso/cosmo/%2E"},
      {"/sso/../cosmo/./x", "/sso/../cosmo/./x"},
  };
  for (const auto& c : kCases) {
    HttpRequest request;
    request.url = UrlOf(peer.Port(), c.path);
    HttpResponse response;
    ASSERT_TRUE(client.Fetch(request, &response).ok()) << c.path;
  }
  auto received = peer.Received();
  ASSERT_EQ(std::size(kCases), received.size());
  for (size_t i = 0; i < received.size(); ++i) EXPECT_EQ(kCases[i].want, received[i].target);
}

TEST(UrlEncodingTest, PathSegmentStaysOneSegment) {
  const struct {
    const char* in;
    const char* want;
  } kCases[] = {
      {".", "%2E"},   {"..", "%2E%2E"},   {"...", "..."},  // no dot-segment: names an entry like any other
      {"a.b", "a.b"}, {"../x", "..%2Fx"}, {"./", ".%2F"}, {"a/b?c#d", "a%2Fb%3Fc%23d"}, {"t k=1;@:", "t%20k=1;@:"},
      {"", ""},
  };
  for (const auto& c : kCases) EXPECT_EQ(c.want, PathSegmentEscape(c.in)) << c.in;
}

}  // namespace
}  // namespace halvane::net
