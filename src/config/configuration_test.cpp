#include "config/configuration.h"

#include <gtest/gtest.h>

#include "config/settings.h"

namespace halvane::config {
namespace {

TEST(ConfigurationTest, JsonFormHasFixedOrderAndEscapesHtmlCharacters) {
  Configuration record("1.26", "central.example", "");
  std::string json;
  ASSERT_TRUE(record.ToJson(&json).ok());
  EXPECT_EQ(
      "{\"version\":\"1.26\",\"tcpPort\":15001,\"httpsPort\":14999,\"startAmadeusOnDemand\":true,"
      "\"destinationPorts\":{\"irisPlus\":13000,\"shopHolidays\":12251},\"token\":\"\","
      "\"crsTransferAgentId\":0,\"crsTransferDirectories\":null}",
      json);

  record.Update([](ConfigValues& v) {
    v.destination_ports["aPort"] = 1;
    v.start_amadeus_on_demand = false;
  });
  record.SetToken("a<b>&\"c\"\n\xff");
  // The part is asked for at each encoding: a changed state shows.
  std::string state = "UNKNOWN";
  record.SetCrsTransferSource([&state] {
    return CrsTransferView{-7, std::vector<CrsTransferView::Directory>{{"amadeus", "C:\\crs", state}}};
  });
  state = "OBSERVING";
  ASSERT_TRUE(record.ToJson(&json).ok());
  EXPECT_EQ(
      "{\"version\":\"1.26\",\"tcpPort\":15001,\"httpsPort\":14999,\"startAmadeusOnDemand\":false,"
      "\"destinationPorts\":{\"aPort\":1,\"irisPlus\":13000,\"shopHolidays\":12251},"
      "\"token\":\"a\\u003cb\\u003e\\u0026\\\"c\\\"\\n\xEF\xBF\xBD\","
      "\"crsTransferAgentId\":-7,\"crsTransferDirectories\":"
      "[{\"type\":\"amadeus\",\"directory\":\"C:\\\\crs\",\"state\":\"OBSERVING\"}]}",
      json);

  ASSERT_TRUE(record.ToJson(&json, /*hide_token=*/true).ok());
  EXPECT_NE(std::string::npos, json.find("\"token\":\"\""));
}

TEST(ConfigurationTest, CentralAddressesUseHttpsAndKeepTokenInOneSegment) {
  Configuration record("1.26", "central.test:8443", "");
  EXPECT_EQ("https://central.test:8443/halvane/config/0000.json", record.GetDefaultConfigUrl());
  EXPECT_EQ("https://central.test:8443/cdn/halvane-xt/update.php?version=1.26", record.GetUpdateUrl());
  EXPECT_EQ("https://central.test:8443/webstart/v1/sso/cosmo/a%2Fb%3Fc%20d",
            record.GetWebstartTokenUrl("cosmo", "a/b?c d"));
}

}  // namespace
}  // namespace halvane::config
