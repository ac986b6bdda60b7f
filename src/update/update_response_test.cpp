#include "update/update_response.h"

#include <gtest/gtest.h>

namespace halvane::update {
namespace {

// Two rows hold both spellings in opposite order: the exact key wins by its spelling, not by
// coming first or last.
TEST(UpdateResponseTest, ReadsFirstValueWithKeysInAnyCase) {
  struct Case {
    const char* body;
    const char* want;
  } const kCases[] = {
      {R"({"UpdateBinary":"https://cdn.example/halvane.exe"})", "https://cdn.example/halvane.exe"},
      {R"({"updatebinary":"u"})", "u"},
      {R"({"UPDATEBINARY":"u","other":1})", "u"},
      {R"({"updateBinary":"folded","UpdateBinary":"exact"})", "exact"},
      {R"({"UpdateBinary":"exact","updateBinary":"folded"})", "exact"},
      {R"({})", ""},
      {R"({"UpdateBinary":""})", ""},
      {R"({"UpdateBinary":null})", ""},
      {R"({"nested":{"UpdateBinary":"no"},"list":[{"UpdateBinary":"no"}]})", ""},
      {R"({"UpdateBinaryX":"no","Update Binary":"no"})", ""},
      // Only the first value counts; what follows it is not read.
      {" {\"UpdateBinary\":\"u\"}\n<html>", "u"},
      {R"({"UpdateBinary":"u"}{"UpdateBinary":"v"})", "u"},
  };
  for (const Case& c : kCases) {
    UpdateResponse response;
    base::Status status = ReadUpdateResponse(c.body, &response);
    EXPECT_TRUE(status.ok()) << c.body << ": " << status.text();
    EXPECT_EQ(c.want, response.update_binary) << c.body;
  }
}

TEST(UpdateResponseTest, FailsOnWhatIsNoObjectWithATextField) {
  struct Case {
    const char* body;
    const char* error;
  } const kCases[] = {
      {"", "[json.exception.parse_error.101] parse error at line 1, column 1: "},
      {"<html><body>502 Bad Gateway</body></html>", "[json.exception.parse_error.101]"},
      {R"({"UpdateBinary":"u")", "[json.exception.parse_error.101]"},
      {"[]", "cannot read a JSON array as UpdateResponse"},
      {"null", "cannot read a JSON null as UpdateResponse"},
      {R"("https://cdn.example/halvane.exe")", "cannot read a JSON string as UpdateResponse"},
      {R"({"UpdateBinary":5})", "cannot read a JSON number as UpdateResponse.UpdateBinary"},
      {R"({"updatebinary":["u"]})", "cannot read a JSON array as UpdateResponse.UpdateBinary"},
  };
  for (const Case& c : kCases) {
    UpdateResponse response;
    base::Status status = ReadUpdateResponse(c.body, &response);
    ASSERT_FALSE(status.ok()) << c.body;
    EXPECT_EQ(base::Code::kInvalidInput, status.code());
    EXPECT_TRUE(status.text().starts_with(c.error)) << c.body << ": " << status.text();
  }
}

}  // namespace
}  // namespace halvane::update
