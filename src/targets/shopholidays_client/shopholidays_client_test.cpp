/*
 * Runs the hand-over over local TCP connections, against a sink that records deliveries and a port
 * that refuses them. The port is set through the shared configuration, which Handle reads at each
 * call.
 */
#include "targets/shopholidays_client/shopholidays_client.h"

#include <gtest/gtest.h>

#include "config/configuration.h"
#include "support/tcp_sink.h"
#include "support/test_services.h"

namespace halvane::shopholidays_client {
namespace {

void SetPort(support::TestServices& ts, std::optional<int> port) {
  ts.Configuration().Update([&](config::ConfigValues& v) {
    if (port) {
      v.destination_ports["shopHolidays"] = *port;
    } else {
      v.destination_ports.erase("shopHolidays");
    }
  });
}

TEST(ShopholidaysClientTest, DeliversDataAndOneLineFeedThenCloses) {
  support::TestServices ts;
  support::TcpSink shop;
  SetPort(ts, shop.Port());
  const std::string cases[] = {"<booking id='1'>a b</booking>", "ends in a line feed\n", ""};
  for (const std::string& data : cases)
    EXPECT_FALSE(ShopholidaysClient(ts.Services()).Handle("token", data)) << data;

  // The sink records a delivery once the connection has been closed.
  ASSERT_TRUE(shop.WaitForDeliveries(3, 10));
  // The line feed is added without a look at the data: text that already ends in one arrives with
  // two, and empty data arrives as a lone line feed.
  EXPECT_EQ((std::vector<std::string>{cases[0] + "\n", "ends in a line feed\n\n", "\n"}), shop.Deliveries());
}

TEST(ShopholidaysClientTest, UnreachablePortIsNotFound) {
  support::TestServices ts;
  support::RefusingPort refusing;
  // The refusing port fails on connecting, while -1 and 70000 fail the range check of SendLine
  // before any socket is opened. A missing entry must give the same error.
  for (std::optional<int> port : {std::optional<int>(refusing.Port()), std::optional<int>(),
                                  std::optional<int>(-1), std::optional<int>(70000)}) {
    SetPort(ts, port);
    std::optional<targets::Error> error = ShopholidaysClient(ts.Services()).Handle("", "data");
    ASSERT_TRUE(error) << port.value_or(0);
    EXPECT_EQ(404, error->http_code);
    EXPECT_EQ("Unable to connect to local Shopholidays", error->status.text());
  }
}

}  // namespace
}  // namespace halvane::shopholidays_client
