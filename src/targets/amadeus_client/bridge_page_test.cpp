/*
 * Checks the bridge page in two steps: the handler case shows that the configured port and host
 * reach BridgePage, and the second case looks at the markup itself for fixed arguments.
 */
#include "targets/amadeus_client/bridge_page.h"

#include <gtest/gtest.h>

#include "config/configuration.h"
#include "config/settings.h"
#include "support/test_services.h"

namespace halvane::amadeus_client {
namespace {

TEST(BridgePageTest, ServesThePageForTheConfiguredPort) {
  support::TestServices ts;
  ts.Configuration().Update([](config::ConfigValues& v) { v.https_port = 15555; });
  http::Response response;
  HandleAmadeusBridge(ts.Services(), {}, response);
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.headers, (http::Pairs{{"Content-Type", "text/html; charset=utf-8"}}));
  // The expected body comes from BridgePage too, so a mistake in the markup would not show here.
  EXPECT_EQ(response.body, BridgePage(ts.Services().settings.central_host, 15555));
}

TEST(BridgePageTest, LoadsTheBrokerWithThePortAndShowsTheState) {
  const std::string page = BridgePage("central.example:8443", 14999);
  // With position 0, rfind can match at the very start only, which makes this a prefix test.
  EXPECT_EQ(page.rfind("<!DOCTYPE html>\n", 0), 0u);
  const char* const kParts[] = {
      "<title>Brelvik Tamsa Halvane</title>",
      "integrity=\"sha256-hVVnYaiADRTO2PzUGmuLJr8BLUSjGIZsDYGmIJLv2b8=\" crossorigin=\"anonymous\"></script>",
      "<script src=\"https://central.example:8443/cdn/halvane-xt/broker.js?port=14999\"></script>",
      "<h1>Bitte nicht schlie\xC3\x9F"
      "en</h1>",
      "<p>Ohne dieses Fenster ist keine Kommunikation zu Amadeus m\xC3\xB6glich.</p>",
      "<p>Status: <span id=\"state\">getrennt</span></p>",
  };
  // Each search begins where the last part was found, which enforces the order. A missing part
  // leaves `at` unchanged, so the parts after it are still looked for.
  size_t at = 0;
  for (const char* part : kParts) {
    size_t found = page.find(part, at);
    EXPECT_NE(found, std::string::npos) << "missing or out of order: " << part;
    if (found != std::string::npos) at = found;
  }
}

}  // namespace
}  // namespace halvane::amadeus_client
