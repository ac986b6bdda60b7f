/*
 * Runs ReadSignOnAnswer over two tables of literal JSON bodies, one whose rows must succeed and
 * one whose rows must fail. Each row gets a fresh Record whose strings the reader fills through
 * the ParamField pointers, so text found in a field afterwards comes from that row alone. Fields
 * that a body does not set are expected to stay empty.
 */
#include "app_starter/sign_on.h"

#include <gtest/gtest.h>

namespace halvane::app_starter {
namespace {

// Fields() hands out pointers into this object, so the Record has to stay alive and in place while
// they are used. The key "Token" is capitalised but the rows send "token", so those rows depend on
// the match without case.
struct Record {
  std::string username, password, expedient, token;
  std::vector<ParamField> Fields() {
    return {{"username", &username}, {"password", &password}, {"expedient", &expedient}, {"Token", &token}};
  }
};

TEST(ReadSignOnAnswerTest, FillsFieldsByKeyWithoutRegardToCase) {
  struct Case {
    std::string body;
    std::string username, password, expedient, token;
  };
  const Case cases[] = {
      {R"({"USERNAME":"u1","Password":"p w","other":1})", "u1", "p w", "", ""},
      // The exact key wins over a key that differs only in case, in either order.
      {R"({"Username":"fold","username":"exact"})", "exact", "", "", ""},
      {R"({"username":"exact","USERNAME":"fold"})", "exact", "", "", ""},
      {R"({"username":null,"password":"p","expedient":"e"})", "", "p", "e", ""},
      {R"({"token":"t","skip":{"username":"deep","list":[1,{"a":2}]},"x":[{"username":1}]})", "", "", "", "t"},
      // Only the first value is read.
      {R"({"username":"first"} {"username":"second"} garbage)", "first", "", "", ""},
      {R"(null)", "", "", "", ""},
      {"  \n{\"username\":\"\\u00e4\\n\"}", "\xc3\xa4\n", "", "", ""},
  };
  for (const Case& c : cases) {
    Record r;
    base::Status s = ReadSignOnAnswer(c.body, r.Fields());
    EXPECT_TRUE(s.ok()) << c.body << ": " << s.text();
    EXPECT_EQ(r.username, c.username) << c.body;
    EXPECT_EQ(r.password, c.password) << c.body;
    EXPECT_EQ(r.expedient, c.expedient) << c.body;
    EXPECT_EQ(r.token, c.token) << c.body;
  }
}

TEST(ReadSignOnAnswerTest, FailsOnWhatIsNotAnObjectOfTexts) {
  struct Case {
    std::string body;
    std::string error;  // part of the error text
  };
  const Case cases[] = {
      {"", "parse error"},
      {"<html><body>404 Not Found</body></html>", "parse error"},
      {R"({"username":"u")", "parse error"},
      {R"({"username":5})", "\"username\" holds a number, not a text"},
      {R"({"PASSWORD":{"a":"b"}})", "\"PASSWORD\" holds an object, not a text"},
      {R"({"expedient":["e"]})", "\"expedient\" holds an array, not a text"},
      {R"({"token":true})", "\"token\" holds a boolean, not a text"},
      {R"(["username","u"])", "sign-on answer is an array, not an object"},
      {R"("text")", "sign-on answer is a text, not an object"},
      {R"(42)", "sign-on answer is a number, not an object"},
  };
  for (const Case& c : cases) {
    Record r;
    base::Status s = ReadSignOnAnswer(c.body, r.Fields());
    EXPECT_FALSE(s.ok()) << c.body;
    EXPECT_NE(s.text().find(c.error), std::string::npos) << c.body << ": " << s.text();
  }
}

}  // namespace
}  // namespace halvane::app_starter
