/*
 * One table drives lowering, uppering and the caseless comparison, so each row also shows that a
 * text's two case forms compare equal.
 */
#include "base/ascii.h"

#include <gtest/gtest.h>

namespace halvane::base {
namespace {

TEST(AsciiTest, CaseChangesOnlyAsciiLetters) {
  struct Case {
    std::string_view in, lowered, uppered;
  };
  const Case cases[] = {
      {"", "", ""},
      {"Sec-WebSocket-Key", "sec-websocket-key", "SEC-WEBSOCKET-KEY"},
      {"@[`{ 09_", "@[`{ 09_", "@[`{ 09_"},  // the neighbours of A-Z and a-z
      {"\xC3\x84rger \xC3\xA4", "\xC3\x84rger \xC3\xA4", "\xC3\x84RGER \xC3\xA4"},  // UTF-8 stays as it is
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.lowered, AsciiLowered(c.in)) << c.in;
    EXPECT_EQ(c.uppered, AsciiUppered(c.in)) << c.in;
    EXPECT_TRUE(EqualsIgnoringAsciiCase(c.lowered, c.uppered)) << c.in;
  }
  // In UTF-8 these are Ä and ä: their second bytes, 84 and A4, lie outside A-Z, so neither folds
  // and they differ.
  EXPECT_FALSE(EqualsIgnoringAsciiCase("\xC3\x84", "\xC3\xA4"));
  EXPECT_FALSE(EqualsIgnoringAsciiCase("key", "keys"));
}

}  // namespace
}  // namespace halvane::base
