#include "http/form.h"

#include <gtest/gtest.h>

namespace halvane::http {
namespace {

TEST(FormTest, PercentDecode) {
  struct Case {
    std::string in;
    bool plus_as_blank;
    bool ok;
    std::string want;
  } cases[] = {
      {"a%20b+c", true, true, "a b c"},
      {"a+b", false, true, "a+b"},
      {"%2F%2f%00", true, true, std::string("//\0", 3)},
      {"%C3%A4", true, true, "\xC3\xA4"},
      {"%", true, false, ""},
      {"%4", true, false, ""},
      {"%zz", true, false, ""},
      {"ab%", true, false, ""},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(c.ok, PercentDecode(c.in, c.plus_as_blank, &out)) << c.in;
    if (c.ok) {
      EXPECT_EQ(c.want, out) << c.in;
    }
  }
}

TEST(FormTest, QueryKeepsOrderAndSkipsBrokenPairs) {
  Pairs pairs;
  base::Status s = ParseQuery("a=1&&b&a=2&bad=%zz&c=%41=x&%=1&d=", &pairs);
  EXPECT_FALSE(s.ok());
  Pairs want = {{"a", "1"}, {"b", ""}, {"a", "2"}, {"c", "A=x"}, {"d", ""}};
  EXPECT_EQ(want, pairs);
}

Request MakeRequest(std::string method, std::string target, std::string content_type, std::string body) {
  Request r;
  r.method = std::move(method);
  r.target = std::move(target);
  if (!content_type.empty()) r.headers.emplace_back("content-type", content_type);
  r.body = std::move(body);
  EXPECT_TRUE(ParseRequest(&r).ok()) << r.target;
  return r;
}

TEST(FormTest, BodyValuesComeBeforeQueryValuesForFormMethods) {
  for (const char* method : {"POST", "PUT", "PATCH"}) {
    Request r = MakeRequest(method, "/login?token=query&x=1", "application/x-www-form-urlencoded", "token=body");
    EXPECT_EQ("body", r.FormValue("token")) << method;
    EXPECT_EQ((Pairs{{"token", "body"}, {"token", "query"}, {"x", "1"}}), r.form) << method;
    EXPECT_EQ("query", r.QueryValue("token")) << method;
  }
}

TEST(FormTest, BodyIsParsedOnlyWhenFormEncoded) {
  struct Case {
    std::string method;
    std::string content_type;
    bool parsed;
  } cases[] = {
      {"POST", "Application/X-WWW-Form-Urlencoded; charset=UTF-8", true},
      {"GET", "application/x-www-form-urlencoded", false},
      {"DELETE", "application/x-www-form-urlencoded", false},
      {"POST", "multipart/form-data; boundary=x", false},
      {"POST", "text/plain", false},
      {"POST", "", false},
  };
  for (const Case& c : cases) {
    Request r = MakeRequest(c.method, "/x", c.content_type, "token=t");
    EXPECT_EQ(c.parsed, r.FormValue("token").has_value()) << c.method << " " << c.content_type;
  }
}

TEST(FormTest, BrokenBodyKeepsWhatParsed) {
  Request r = MakeRequest("POST", "/login?b=2", "application/x-www-form-urlencoded", "a=%G1&token=ok&c=%");
  EXPECT_EQ((Pairs{{"token", "ok"}, {"b", "2"}}), r.form);
}

TEST(FormTest, FormOfTooManyPairsIsRefusedWhole) {
  auto pairs = [](size_t n) {
    std::string text;
    for (size_t i = 0; i < n; ++i) text += "k=v&";
    return text;
  };
  struct Case {
    size_t in_body;
    size_t in_query;
    bool ok;
  } cases[] = {
      {kMaxFormPairs, 0, true},  {kMaxFormPairs - 1, 1, true},  {kMaxFormPairs + 1, 0, false},
      {kMaxFormPairs, 1, false}, {0, kMaxFormPairs + 1, false},
  };
  for (const Case& c : cases) {
    Request r;
    r.method = "POST";
    r.target = "/handle?" + pairs(c.in_query);
    r.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
    r.body = pairs(c.in_body);
    EXPECT_EQ(c.ok, ParseRequest(&r).ok()) << c.in_body << "+" << c.in_query;
    EXPECT_EQ(c.ok ? c.in_body + c.in_query : 0, r.form.size()) << c.in_body << "+" << c.in_query;
  }
}

TEST(FormTest, PathIsDecodedWithoutQuery) {
  struct Case {
    std::string target;
    std::string path;
  } cases[] = {
      {"/ping?x=/y", "/ping"},
      {"/pi%6Eg", "/ping"},
      {"/a+b", "/a+b"},
      {"/bad%zz", "/bad%zz"},
      {"https://localhost:14999/config?x", "/config"},
      {"http://host", ""},
      {"*", "*"},
  };
  for (const Case& c : cases) EXPECT_EQ(c.path, MakeRequest("GET", c.target, "", "").path) << c.target;
}

}  // namespace
}  // namespace halvane::http
