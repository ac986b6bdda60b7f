#include "config/config_sources.h"

#include <gtest/gtest.h>

namespace halvane::config {
namespace {

// Sets just the version; the other values are ConfigValues' own defaults. The expectations rely on
// them: 14999 for https, 15001 for tcp, 12251 for shopHolidays, 13000 for irisPlus.
ConfigValues BuiltIn() {
  ConfigValues v;
  v.version = "1.26";
  return v;
}

TEST(DefaultConfigTest, MembersMatchWithoutRegardToCase) {
  ConfigValues v = BuiltIn();
  ASSERT_TRUE(DecodeDefaultConfig(R"({"HTTPSPORT": 15443, "tcpport": 15002, "startamadeusondemand": false,
                                      "destinationPorts": {"irisPlus": 13001, "other": 1}, "unknown": [1],
                                      "token": null})",
                                  &v)
                  .ok());
  EXPECT_EQ(15443, v.https_port);
  EXPECT_EQ(15002, v.tcp_port);
  EXPECT_FALSE(v.start_amadeus_on_demand);
  // shopHolidays is not in the body and keeps 12251, since the ports are merged and the map is not
  // replaced.
  EXPECT_EQ((std::map<std::string, int32_t>{{"irisPlus", 13001}, {"other", 1}, {"shopHolidays", 12251}}),
            v.destination_ports);
  EXPECT_EQ("1.26", v.version);
  EXPECT_EQ("", v.token);
}

TEST(DefaultConfigTest, ExactMatchWins) {
  ConfigValues v = BuiltIn();
  ASSERT_TRUE(DecodeDefaultConfig(R"({"httpsPort": 1, "HTTPSPORT": 2})", &v).ok());
  EXPECT_EQ(1, v.https_port);
  // Reuses `v`, which holds 1 by now, so the expected 3 can only come from this second body.
  ASSERT_TRUE(DecodeDefaultConfig(R"({"HTTPSPORT": 2, "httpsPort": 3})", &v).ok());
  EXPECT_EQ(3, v.https_port);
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
    ConfigValues v = BuiltIn();
    base::Status status = DecodeDefaultConfig(c.body, &v);
    EXPECT_FALSE(status.ok()) << c.body;
    EXPECT_EQ(base::Code::kInvalidInput, status.code()) << c.body;
    EXPECT_EQ(1, v.tcp_port) << c.body;
    EXPECT_EQ(c.https_port, v.https_port) << c.body;
    EXPECT_EQ(c.iris_plus, v.destination_ports["irisPlus"]) << c.body;
    EXPECT_TRUE(v.start_amadeus_on_demand) << c.body;
  }
}

TEST(DefaultConfigTest, NotAnObjectChangesNothing) {
  for (const char* body : {"", "<html><body>404 Not Found</body></html>", "[1,2]", "15443", "{\"httpsPort\": 1"}) {
    ConfigValues v = BuiltIn();
    // Differs from the default 14999, so a reset to defaults would be noticed as well.
    v.https_port = 16000;
    EXPECT_FALSE(DecodeDefaultConfig(body, &v).ok()) << body;
    EXPECT_EQ(16000, v.https_port) << body;
  }
}

IniFile Ini(const char* text) {
  IniFile file;
  EXPECT_TRUE(IniFile::Parse(text, &file).ok());
  return file;
}

TEST(IniSourceTest, PortsNeedListening) {
  ConfigValues v = BuiltIn();
  ApplyIni(Ini("[ports]\nhttpsPort=16443\ntcpPort=16001\nshopHolidays=12000\n"), &v);
  EXPECT_EQ(14999, v.https_port);
  EXPECT_EQ(15001, v.tcp_port);
  EXPECT_EQ(12000, v.destination_ports["shopHolidays"]);

  // Section and key names match in another case, "listening=0" counts as present, and 0x3E81 is
  // read as hexadecimal 16001.
  ApplyIni(Ini("[PORTS]\nlistening=0\nhttpsPort=16443\ntcpPort=0x3E81\nIrisPlus=13001\n"), &v);
  EXPECT_EQ(16443, v.https_port);
  EXPECT_EQ(16001, v.tcp_port);
  EXPECT_EQ(13001, v.destination_ports["irisPlus"]);
}

TEST(IniSourceTest, InvalidValuesAreSkipped) {
  ConfigValues v = BuiltIn();
  v.destination_ports["irisPlus"] = 13005;  // as the central document set it
  // "listening" without a value still counts as present, so httpsPort is skipped here for its
  // empty value and not for a missing "listening".
  ApplyIni(Ini("[ports]\nlistening\nirisPlus=abc\nhttpsPort=\n[amadeus]\nstartOnDemand=Y\n"), &v);
  EXPECT_EQ(13005, v.destination_ports["irisPlus"]);
  EXPECT_EQ(14999, v.https_port);
  EXPECT_TRUE(v.start_amadeus_on_demand);

  ApplyIni(Ini("[amadeus]\nstartOnDemand=off\n"), &v);
  EXPECT_FALSE(v.start_amadeus_on_demand);
  // The flag is false from the step before, so a key wrongly taken from "ports" would turn it
  // true.
  ApplyIni(Ini("[ports]\nstartOnDemand=on\n"), &v);
  EXPECT_FALSE(v.start_amadeus_on_demand) << "only under \"amadeus\"";
}

}  // namespace
}  // namespace halvane::config
