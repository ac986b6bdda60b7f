/*
 * Compares EscapeHtml's output with the exact text expected, for plain and markup input.
 */
#include "base/html_escape.h"

#include <gtest/gtest.h>

namespace halvane::base {
namespace {

TEST(HtmlEscapeTest, MarkupCharactersBecomeReferences) {
  struct Case {
    std::string in;
    std::string want;
  };
  // The fourth row holds a reference already, and its ampersand is escaped again: escaping twice
  // alters the text.
  const Case kCases[] = {
      {"", ""},
      {"plain text, Grüße", "plain text, Grüße"},
      {"<script>alert(1)</script>", "&lt;script&gt;alert(1)&lt;/script&gt;"},
      {"a & b &amp; c", "a &amp; b &amp;amp; c"},
      {R"(" onmouseover='x')", "&quot; onmouseover=&#39;x&#39;"},
  };
  for (const Case& c : kCases) EXPECT_EQ(c.want, EscapeHtml(c.in)) << c.in;
}

}  // namespace
}  // namespace halvane::base
