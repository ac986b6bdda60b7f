/*
 * Checks how ini lines become sections, keys and values, and which spellings of booleans and
 * integers are accepted or refused. The refused ones matter as much as the accepted ones, because
 * they fix where the syntax ends.
 */
#include "config/ini_file.h"

#include <gtest/gtest.h>

namespace halvane::config {
namespace {

TEST(IniFileTest, SectionsKeysAndValues) {
  IniFile ini;
  // One text gathers the edge cases: a byte order mark, a CRLF line end, a key before the first
  // section, padded names, a bare key, a repeated key in another case and a last line without a
  // newline.
  ASSERT_TRUE(IniFile::Parse("\xEF\xBB\xBFtop = 1\r\n"
                             "; comment = x\n"
                             "# comment = y\n"
                             "[ PORTS ]\n"
                             "  IrisPlus :  13001  \n"
                             "listening\n"
                             "quoted = \"a b\"\n"
                             "twice = 1\n"
                             "TWICE = 2\n"
                             "url = http://x/y=z\n"
                             "[amadeus]\n"
                             "startOnDemand=off",
                             &ini)
                  .ok());
  EXPECT_EQ("1", ini.Value("", "top"));
  EXPECT_EQ("13001", ini.Value("ports", "irisPlus"));
  EXPECT_TRUE(ini.Has("Ports", "LISTENING"));
  // A bare key is present with an empty value, which differs from the nullopt of a missing key.
  EXPECT_EQ("", ini.Value("ports", "listening"));
  EXPECT_EQ("a b", ini.Value("ports", "quoted"));
  EXPECT_EQ("2", ini.Value("ports", "twice"));
  EXPECT_EQ("http://x/y=z", ini.Value("ports", "url")) << "the first of \"=\" and \":\" separates";
  EXPECT_EQ("off", ini.Value("amadeus", "startondemand"));
  EXPECT_FALSE(ini.Has("ports", "comment"));
  // A key is found only in its own section; there is no search through the others.
  EXPECT_FALSE(ini.Has("amadeus", "irisPlus"));
}

TEST(IniFileTest, UnclosedSectionIsAnError) {
  IniFile ini;
  // The error comes from the third line, so valid lines before it do not rescue the parse.
  EXPECT_FALSE(IniFile::Parse("[ports]\nlistening=1\n[amadeus\n", &ini).ok());
}

TEST(IniFileTest, Booleans) {
  for (const char* word : {"1", "t", "T", "true", "TRUE", "True", "y", "yes", "YES", "Yes", "on", "ON", "On"}) {
    EXPECT_EQ(true, ParseIniBool(word)) << word;
  }
  for (const char* word : {"0", "f", "F", "false", "FALSE", "False", "n", "no", "NO", "No", "off", "OFF", "Off"}) {
    EXPECT_EQ(false, ParseIniBool(word)) << word;
  }
  // Words are compared exactly, without trimming or case folding: " yes" and "tRUE" fail, and so
  // does "Y" although "T" is accepted.
  for (const char* word : {"Y", "N", "tRUE", "oN", "2", "", " yes", "enabled"}) {
    EXPECT_EQ(std::nullopt, ParseIniBool(word)) << word;
  }
}

TEST(IniFileTest, Integers) {
  // Results beyond 32 bits follow from keeping the low half: 9223372036854775807 ends in 32 one
  // bits and gives -1, and -9223372036854775808 ends in 32 zero bits and gives 0. Without its
  // minus sign that last number is refused. "0_17" passes because the leading 0 counts as a
  // prefix, after which an underscore may stand.
  struct Case {
    const char* text;
    std::optional<int32_t> want;
  } cases[] = {
      {"16443", 16443},
      {"+7", 7},
      {"-7", -7},
      {"0", 0},
      {"-0", 0},
      {"0x3E8", 1000},
      {"0X3e8", 1000},
      {"0o17", 15},
      {"017", 15},
      {"0b101", 5},
      {"1_000", 1000},
      {"0x_ff", 255},
      {"0_17", 15},
      {"4294967297", 1},   // low 32 bits of 2^32 + 1
      {"4294967295", -1},  // 0xFFFFFFFF
      {"-2147483649", 2147483647},
      {"9223372036854775807", -1},
      {"-9223372036854775808", 0},
      {"9223372036854775808", std::nullopt},  // beyond 64 bits
      {"abc", std::nullopt},
      {"", std::nullopt},
      {"12a", std::nullopt},
      {"08", std::nullopt},
      {"0x", std::nullopt},
      {"0b2", std::nullopt},
      {"_1", std::nullopt},
      {"1_", std::nullopt},
      {"1__0", std::nullopt},
      {"1 000", std::nullopt},
      {"--1", std::nullopt},
      {"1.5", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(c.want, ParseIniInt(c.text)) << c.text;
}

}  // namespace
}  // namespace halvane::config
