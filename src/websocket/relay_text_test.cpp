/*
 * Runs RelayText over a table of inputs covering line feeds, Unicode white space at the ends and
 * bytes that are not valid UTF-8.
 */
#include "websocket/relay_text.h"

#include <gtest/gtest.h>

namespace halvane::websocket {
namespace {

TEST(RelayTextTest, LineFeedsBecomeBlanksAndEndsAreTrimmed) {
  struct Case {
    std::string in, want;
  };
  // Only line feeds are replaced inside a text: "\r\n\n a\r\nb \n" is trimmed to "a\r\nb" and
  // becomes "a\r b", keeping its carriage return.
  const Case kCases[] = {
      {"", ""},
      {"plain", "plain"},
      {"  leading and trailing \t", "leading and trailing"},
      {"TOMA:line 1\nline 2\n", "TOMA:line 1 line 2"},
      {"\r\n\n a\r\nb \n", "a\r b"},
      {"\xC2\xA0nbsp\xE3\x80\x80", "nbsp"},  // U+00A0, U+3000
      {"\xE2\x80\x83"
       "em\xE2\x80\xA8",
       "em"},                                                  // U+2003, U+2028
      {"\xC2\x85next", "next"},                                // U+0085
      {"\xE2\x80\x8B zero width", "\xE2\x80\x8B zero width"},  // U+200B is no white space
      {"gr\xC3\xBC\xC3\x9F ", "gr\xC3\xBC\xC3\x9F"},
      {" \xFF broken ", "\xFF broken"},
      {" tail \xC3", "tail \xC3"},
      {" \n \t ", ""},
  };
  for (const Case& c : kCases) EXPECT_EQ(RelayText(c.in), c.want) << c.in;
}

}  // namespace
}  // namespace halvane::websocket
