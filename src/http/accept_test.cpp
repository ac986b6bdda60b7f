#include "http/accept.h"

#include <gtest/gtest.h>

#include <string>

namespace halvane::http {
namespace {

TEST(AcceptTest, HtmlOnlyWhenItRanksAboveJson) {
  struct Case {
    std::string accept;
    bool html;
  };
  const Case kCases[] = {
      {"", false},
      {"*/*", false},
      {"application/json", false},
      {"text/html", true},
      // What a browser sends when it opens an address.
      {"text/html,application/xhtml+xml,application/xml;q=0.9,image/avif,*/*;q=0.8", true},
      {"TEXT/HTML", true},
      {"text/*", true},
      {"application/json, text/html", false},
      {"application/json;q=0.5, text/html", true},
      {"text/html;q=0.4, application/json;q=0.9", false},
      {"text/html;q=0, */*", false},
      {"text/html ; q=0.7 ; level=1, */*;q=0.2", true},
      {"text/html;q=bad, */*", false},
  };
  for (const Case& c : kCases) EXPECT_EQ(c.html, PrefersHtml(c.accept)) << c.accept;
}

}  // namespace
}  // namespace halvane::http
