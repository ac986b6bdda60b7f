#include <filesystem>

#include "crs_transfer/test_crs_directories.h"

namespace halvane::crs_transfer {
namespace {

TEST(ParseAgencyIdTest, SignedDecimal32Bit) {
  // The numbers come in pairs around each limit, such as 2147483647 accepted and 2147483648
  // refused. The last one does not fit 64 bits either, so it fails in the conversion itself rather
  // than in the range comparison.
  const struct {
    const char* text;
    bool ok;
    int32_t want;
  } kCases[] = {
      {"17", true, 17},
      {"+5", true, 5},
      {"-3", true, -3},
      {"0", true, 0},
      {"007", true, 7},
      {"2147483647", true, 2147483647},
      {"-2147483648", true, -2147483647 - 1},
      {"", false, 0},
      {"-", false, 0},
      {"1a", false, 0},
      {" 1", false, 0},
      {"1.0", false, 0},
      {"0x10", false, 0},
      {"2147483648", false, 0},
      {"-2147483649", false, 0},
      {"99999999999999999999999", false, 0},
  };
  for (const auto& c : kCases) {
    int32_t got = 0;
    base::Status s = ParseAgencyId(c.text, &got);
    EXPECT_EQ(c.ok, s.ok()) << c.text << ": " << s.text();
    if (c.ok) {
      EXPECT_EQ(c.want, got) << c.text;
    }
  }
  int32_t ignored;
  // The line break shows up as a backslash and an n, so the message stays on one line in the log.
  EXPECT_EQ("parsing agencyId \"1a\\n\": invalid syntax", ParseAgencyId("1a\n", &ignored).text());
  EXPECT_EQ("parsing agencyId \"2147483648\": value out of range", ParseAgencyId("2147483648", &ignored).text());
}

using CrsTransferEndpointTest = CrsTransferTest;

http::Request RequestWith(http::Pairs form) {
  http::Request request;
  request.method = "POST";
  request.path = "/crs-transfer";
  request.form = std::move(form);
  return request;
}

TEST_F(CrsTransferEndpointTest, RefusesMissingOrBadValuesAndKeepsTheSetInForce) {
  std::filesystem::create_directory(Path("crs"));
  http::Response response;
  crs_.HandleCrsTransfer(RequestWith({{"agencyId", "17"}, {"paths", "T:" + Path("crs")}}), response);
  EXPECT_EQ(200, response.status);
  auto in_force = crs_.CurrentSet();
  EXPECT_EQ(17, in_force->agent_id);
  EXPECT_EQ("OBSERVING", in_force->directories.at(0)->State());

  // The first three lack a value; the last two have both but an agent id that does not parse.
  const http::Pairs kRefused[] = {
      {{"paths", "T:/x"}},
      {{"agencyId", "4"}},
      {},
      {{"agencyId", "4x"}, {"paths", "T:/x"}},
      {{"agencyId", ""}, {"paths", "T:/x"}},
  };
  for (const auto& form : kRefused) {
    http::Response refused;
    crs_.HandleCrsTransfer(RequestWith(form), refused);
    EXPECT_EQ(400, refused.status);
    EXPECT_TRUE(refused.body.empty());
  }
  // Compares pointers: the same set must still be in force, not merely an equal one.
  EXPECT_EQ(in_force, crs_.CurrentSet());
  EXPECT_EQ(1, Count("[CRS WATCHER] init agentId"));
  EXPECT_GE(Find("[WARNING] [CRS WATCHER] invalid agencyId parsing agencyId \"4x\": invalid syntax "), 0);
  // Only "4x" and the empty id reach the parser and are logged; forms with a missing value are
  // refused silently.
  EXPECT_EQ(2, Count("[CRS WATCHER] invalid agencyId"));

  // Only the first value of each key counts.
  http::Response second;
  // Agent id 0 is accepted here, and the set ends up with 0 and "A", not 9 and "B".
  crs_.HandleCrsTransfer(RequestWith({{"agencyId", "0"}, {"paths", "A:x"}, {"agencyId", "9"}, {"paths", "B:y"}}),
                         second);
  EXPECT_EQ(200, second.status);
  auto replaced = crs_.CurrentSet();
  EXPECT_EQ(0, replaced->agent_id);
  ASSERT_EQ(1u, replaced->directories.size());
  EXPECT_EQ("A", replaced->directories[0]->type);
}

}  // namespace
}  // namespace halvane::crs_transfer
