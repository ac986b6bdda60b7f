/*
 * Compares the built text with exact expected strings: first single arguments through
 * QuoteArgument, then whole command lines through BuildCommandLine. Nothing is split back here, so
 * the expected strings themselves carry the reading rules.
 */
#include "platform/command_line_quoting.h"

#include <gtest/gtest.h>

namespace halvane::platform {
namespace {

TEST(CommandLineQuotingTest, EachArgumentReadsBackWhole) {
  // In the row with " end", the two backslashes before the blank stay two, while the two last ones
  // become four before the closing quote.
  const struct {
    std::string in;
    std::string want;
  } kCases[] = {
      {"plain", "plain"},
      {"C:\\dir\\file.txt", "C:\\dir\\file.txt"},  // backslashes alone stay single
      {"x?y/z*", "x?y/z*"},
      {"", "\"\""},
      {"user=a b", "\"user=a b\""},
      {"tab\there", "\"tab\there\""},
      {"line\nbreak", "\"line\nbreak\""},
      {"say \"hi\"", "\"say \\\"hi\\\"\""},
      {"\"", "\"\\\"\""},
      {"a\\\"b", "\"a\\\\\\\"b\""},                    // a\"b: the backslash before a quote doubles
      {"C:\\with space\\", "\"C:\\with space\\\\\""},  // and so do those before the closing quote
      {"C:\\two\\\\ end\\\\", "\"C:\\two\\\\ end\\\\\\\\\""},
      {"bistroportal://webstart|A1|x9", "bistroportal://webstart|A1|x9"},
  };
  for (const auto& c : kCases) EXPECT_EQ(c.want, QuoteArgument(c.in)) << c.in;
}

TEST(CommandLineQuotingTest, ProgramNameIsQuotedWithoutEscapes) {
  EXPECT_EQ("\"C:\\Program Files\\QTA Cosmo\\TFOstarter.exe\" -a \"b c\" \"\"",
            BuildCommandLine("C:\\Program Files\\QTA Cosmo\\TFOstarter.exe", {"-a", "b c", ""}));
  // Without arguments no blank follows the closing quote of the program name.
  EXPECT_EQ("\"tool\"", BuildCommandLine("tool", {}));
}

}  // namespace
}  // namespace halvane::platform
