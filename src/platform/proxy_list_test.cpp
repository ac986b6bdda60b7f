/*
 * Runs PickProxy over a table of URL, proxy list and bypass list, and compares each result with
 * the wanted proxy, where nullopt stands for a direct connection. The rows share no state, so one
 * can be added or moved freely.
 */
#include "platform/proxy_list.h"

#include <gtest/gtest.h>

namespace halvane::platform {
namespace {

TEST(ProxyListTest, PicksTheEntryForTheSchemeUnlessBypassed) {
  struct Case {
    const char* url;
    const char* proxies;
    const char* bypass;
    std::optional<std::string> want;
  };
  const Case kCases[] = {
      {"https://central.example/x", "proxy.corp:8080", "", "proxy.corp:8080"},
      {"https://central.example/x", "http=web:80;https=tls:443;ftp=f:21", "", "tls:443"},
      {"http://central.example/x", "http=web:80 https=tls:443", "", "web:80"},
      {"https://central.example/x", "http=web:80", "", std::nullopt},
      {"https://central.example/x", "HTTP=web:80;socks=s:1080", "", "socks4://s:1080"},
      {"https://central.example/x", "https=http://tls:443;socks=s:1080", "", "http://tls:443"},
      {"https://central.example/x", "first:1;second:2", "", "first:1"},
      {"https://central.example/x", "", "", std::nullopt},
      // Bypass patterns, letter case and user info in the URL.
      {"https://API.Corp.example:8443/x", "p:1", "*.corp.example", std::nullopt},
      {"https://api.corp.example/x", "p:1", "corp.example", "p:1"},
      {"https://user:pw@fritz.box/x", "p:1", "other.example; *.BOX", std::nullopt},
      {"https://intranet/x", "p:1", "<local>", std::nullopt},
      {"https://intranet.example/x", "p:1", "<local>", "p:1"},
      {"https://api.example:8443/x", "p:1", "api.example:8443", std::nullopt},
      {"http://api.example/x", "p:1", "https://api.example", "p:1"},
      {"https://api.example/x", "p:1", "https://api.example", std::nullopt},
      {"https://10.1.2.3/x", "p:1", "10.*", std::nullopt},
      // Loopback never goes through a proxy.
      {"http://127.0.0.1:14999/ping", "p:1", "", std::nullopt},
      {"https://localhost/x", "p:1", "", std::nullopt},
      {"http://[::1]:80/x", "p:1", "", std::nullopt},
  };
  for (const Case& c : kCases) {
    // A mismatch does not end the loop, and the printed inputs tell which row failed.
    EXPECT_EQ(c.want, PickProxy(c.url, c.proxies, c.bypass)) << c.url << " | " << c.proxies << " | " << c.bypass;
  }
}

}  // namespace
}  // namespace halvane::platform
