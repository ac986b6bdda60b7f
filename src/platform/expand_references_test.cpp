/*
 * Runs ExpandReferences over a table of texts, with a map in place of the environment so that the
 * results do not depend on the machine. The same text with the percent flag off and on shows
 * %NAME% left alone and then replaced.
 */
#include "platform/expand_references.h"

#include <gtest/gtest.h>

#include <map>

namespace halvane::platform {
namespace {

TEST(ExpandReferencesTest, ReplacesKnownNamesAndEmptiesUnknownOnes) {
  const std::map<std::string, std::string> variables = {
      {"SystemRoot", "C:\\Windows"}, {"A", "x"}, {"A_1", "y"}, {"ProgramFiles(x86)", "C:\\P86"}, {"EMPTY", ""}};
  // EMPTY is found and gives an empty text, UNKNOWN gives nullopt; both expand to nothing.
  LookUpVariable look_up = [&variables](const std::string& name) -> std::optional<std::string> {
    auto found = variables.find(name);
    if (found == variables.end()) return std::nullopt;
    return found->second;
  };
  // A name runs as far as its letters, digits and underscores: "$A_1" is one name and gives "y",
  // while "$A-1" ends at the dash and gives "x-1".
  const struct {
    std::string in;
    bool percent;
    std::string want;
  } kCases[] = {
      {"${SystemRoot}\\System32\\drivers\\etc\\hosts", false, "C:\\Windows\\System32\\drivers\\etc\\hosts"},
      {"$A/$A_1/$A-1", false, "x/y/x-1"},
      {"$UNKNOWN|${UNKNOWN}|$EMPTY|", false, "|||"},
      {"cost: 5$ ${unclosed", false, "cost: 5$ ${unclosed"},
      {"trailing $", false, "trailing $"},
      {"%SystemRoot%\\hosts", false, "%SystemRoot%\\hosts"},
      {"%SystemRoot%\\hosts", true, "C:\\Windows\\hosts"},
      {"%ProgramFiles(x86)%\\%A%%A_1%", true, "C:\\P86\\xy"},
      {"%UNKNOWN%|%EMPTY%|", true, "||"},
      {"100%% and 5% left", true, "100%% and 5% left"},
      {"${SystemRoot}\\%A%\\$A_1", true, "C:\\Windows\\x\\y"},
      {"\\\\server\\c$\\hosts", true, "\\\\server\\c$\\hosts"},
  };
  for (const auto& c : kCases) EXPECT_EQ(c.want, ExpandReferences(c.in, c.percent, look_up)) << c.in;
}

}  // namespace
}  // namespace halvane::platform
