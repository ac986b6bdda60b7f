#include "config/config_sources.h"

#include <gtest/gtest.h>

namespace halvane::config {
namespace {

ConfigValues builtIn() {
  ConfigValues v;
  v.Version = "1.26";
  return v;
}

TEST(DefaultConfigTest, MembersMatchWithoutRegardToCase) {
  ConfigValues v = builtIn();
  ASSERT_TRUE(DecodeDefaultConfig(R"({"HTTPSPORT": 15443, "tcpport": 15002, "startamadeusondemand": false,
                                      "destinationPorts": {"irisPlus": 13001, "other": 1}, "unknown": [1],
                                      "token": null})",
                                  &v)
                  .ok());
  EXPECT_EQ(15443, v.HTTPSPort);
  EXPECT_EQ(15002, v.TcpPort);
  EXPECT_FALSE(v.StartAmadeusOnDemand);
  EXPECT_EQ((std::map<std::string, int32_t>{{"irisPlus", 13001}, {"other", 1}, {"shopHolidays", 12251}}),
            v.DestinationPorts);
  EXPECT_EQ("1.26", v.Version);
  EXPECT_EQ("", v.Token);
}

TEST(DefaultConfigTest, ExactMatchWins) {
  ConfigValues v = builtIn();
  ASSERT_TRUE(DecodeDefaultConfig(R"({"httpsPort": 1, "HTTPSPORT": 2})", &v).ok());
  EXPECT_EQ(1, v.HTTPSPort);
  ASSERT_TRUE(DecodeDefaultConfig(R"({"HTTPSPORT": 2, "httpsPort": 3})", &v).ok());
  EXPECT_EQ(3, v.HTTPSPort);
}

TEST(DefaultConfigTest, WrongTypesAreSkippedAndTheRestApplied) {
  struct Case {
    const char* body;
    int32_t https_port;
    int32_t iris_plus;
  } cases[] = {
      {R"({"httpsPort": "15443", "tcpPort": 1})", 14999, 13000},
      {R"({"httpsPort": 1.5, "tcpPort": 1})", 14999, 13000},
      {R"({"httpsPort": 4294967296, "tcpPort": 1})", 14999, 13000},
      {R"({"destinationPorts": {"irisPlus": "x", "shopHolidays": 2}, "tcpPort": 1, "httpsPort": 5})", 5, 13000},
      {R"({"destinationPorts": [1], "tcpPort": 1, "startAmadeusOnDemand": "no"})", 14999, 13000},
  };
  for (const Case& c : cases) {
    ConfigValues v = builtIn();
    base::Status status = DecodeDefaultConfig(c.body, &v);
    EXPECT_FALSE(status.ok()) << c.body;
    EXPECT_EQ("json", status.kind()) << c.body;
    EXPECT_EQ(1, v.TcpPort) << c.body;
    EXPECT_EQ(c.https_port, v.HTTPSPort) << c.body;
    EXPECT_EQ(c.iris_plus, v.DestinationPorts["irisPlus"]) << c.body;
    EXPECT_TRUE(v.StartAmadeusOnDemand) << c.body;
  }
}

TEST(DefaultConfigTest, NotAnObjectChangesNothing) {
  for (const char* body : {"", "<html><body>404 Not Found</body></html>", "[1,2]", "15443", "{\"httpsPort\": 1"}) {
    ConfigValues v = builtIn();
    v.HTTPSPort = 16000;
    EXPECT_FALSE(DecodeDefaultConfig(body, &v).ok()) << body;
    EXPECT_EQ(16000, v.HTTPSPort) << body;
  }
}

IniFile ini(const char* text) {
  IniFile file;
  EXPECT_TRUE(IniFile::Parse(text, &file).ok());
  return file;
}

TEST(IniSourceTest, PortsNeedListening) {
  ConfigValues v = builtIn();
  ApplyIni(ini("[ports]\nhttpsPort=16443\ntcpPort=16001\nshopHolidays=12000\n"), &v);
  EXPECT_EQ(14999, v.HTTPSPort);
  EXPECT_EQ(15001, v.TcpPort);
  EXPECT_EQ(12000, v.DestinationPorts["shopHolidays"]);

  ApplyIni(ini("[PORTS]\nlistening=0\nhttpsPort=16443\ntcpPort=0x3E81\nIrisPlus=13001\n"), &v);
  EXPECT_EQ(16443, v.HTTPSPort);
  EXPECT_EQ(16001, v.TcpPort);
  EXPECT_EQ(13001, v.DestinationPorts["irisPlus"]);
}

TEST(IniSourceTest, InvalidValuesAreSkipped) {
  ConfigValues v = builtIn();
  v.DestinationPorts["irisPlus"] = 13005;  // as the central document set it
  ApplyIni(ini("[ports]\nlistening\nirisPlus=abc\nhttpsPort=\n[amadeus]\nstartOnDemand=Y\n"), &v);
  EXPECT_EQ(13005, v.DestinationPorts["irisPlus"]);
  EXPECT_EQ(14999, v.HTTPSPort);
  EXPECT_TRUE(v.StartAmadeusOnDemand);

  ApplyIni(ini("[amadeus]\nstartOnDemand=off\n"), &v);
  EXPECT_FALSE(v.StartAmadeusOnDemand);
  ApplyIni(ini("[ports]\nstartOnDemand=on\n"), &v);
  EXPECT_FALSE(v.StartAmadeusOnDemand) << "only under \"amadeus\"";
}

}  // namespace
}  // namespace halvane::config
