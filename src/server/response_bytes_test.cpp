/*
 * Compares the exact bytes ResponseWriter::Append produces. Two tests use a fresh writer for each
 * answer and spell out the expected text. The last sends a row of answers through one writer and
 * expects what a fresh writer gives, so it relies on the first two for what is right.
 */
#include "server/response_bytes.h"

#include <gtest/gtest.h>

namespace halvane::server {
namespace {

// Without headers the writer has to sniff Content-Type from a non-empty body.
http::Response Answer(int status, std::string body, http::Pairs headers = {}) {
  http::Response response;
  response.status = status;
  response.body = std::move(body);
  response.headers = std::move(headers);
  return response;
}

TEST(ResponseBytesTest, AnswerOnTheWire) {
  // Numbers behind the expected texts: the markup is 13 bytes, status 42 lies below 100 and
  // becomes 500, and the CR and LF inside the header value each turn into one space, hence two in
  // a row.
  struct Case {
    const char* what;
    http::Response response;
    Framing framing;
    std::string want;
  } cases[] = {
      {"handler's type kept, names canonical, kept alive",
       Answer(200, "<html></html>", {{"content-type", "application/json"}, {"P3P", "x"}}),
       {11, true, false},
       "HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nP3p: x\r\nContent-Length: 13\r\n\r\n<html></html>"},
      {"type sniffed, closed",
       Answer(200, "<html></html>"),
       {11, false, false},
       "HTTP/1.1 200 OK\r\nContent-Type: text/html; charset=utf-8\r\nConnection: close\r\nContent-Length: "
       "13\r\n\r\n"
       "<html></html>"},
      {"HTTP/1.0 kept alive, empty body without a type",
       Answer(401, ""),
       {10, true, false},
       "HTTP/1.0 401 Unauthorized\r\nConnection: keep-alive\r\nContent-Length: 0\r\n\r\n"},
      {"HTTP/1.0 closed says nothing",
       Answer(404, ""),
       {10, false, false},
       "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n"},
      {"odd status",
       Answer(42, ""),
       {11, true, false},
       "HTTP/1.1 500 Internal Server Error\r\nContent-Length: 0\r\n\r\n"},
      {"HEAD announces the length only",
       Answer(200, "1.26"),
       {11, true, true},
       "HTTP/1.1 200 OK\r\nContent-Type: text/plain; charset=utf-8\r\nContent-Length: 4\r\n\r\n"},
      {"204 carries no body", Answer(204, "x"), {11, true, false}, "HTTP/1.1 204 No Content\r\n\r\n"},
      {"line breaks in a header",
       Answer(200, "", {{"X-A", "v\r\nSet-Cookie: s=1"}}),
       {11, true, false},
       "HTTP/1.1 200 OK\r\nX-A: v  Set-Cookie: s=1\r\nContent-Length: 0\r\n\r\n"},
  };
  for (Case& c : cases) {
    // Text already in the buffer must survive, since Append adds to it.
    std::string out = "kept|";
    ResponseWriter().Append(c.response, c.framing, &out);
    EXPECT_EQ("kept|" + c.want, out) << c.what;
  }
}

TEST(ResponseBytesTest, HeaderNamesGoOutCanonical) {
  struct Case {
    // Each hyphen starts a new word, so "a--b" gives "A--B"; the digit in "P3P" does not, so its
    // last letter goes lower-case.
    std::string in, want;
  } cases[] = {
      {"P3P", "P3p"},
      {"content-type", "Content-Type"},
      {"ACCESS-CONTROL-ALLOW-ORIGIN", "Access-Control-Allow-Origin"},
      {"x-csrf-token", "X-Csrf-Token"},
      {"a--b", "A--B"},
  };
  for (const Case& c : cases) {
    std::string out;
    // Status 204 brings no Content-Type and no Content-Length, so the header under test is the
    // only one.
    ResponseWriter().Append(Answer(204, "", {{c.in, "v"}}), Framing{}, &out);
    EXPECT_EQ("HTTP/1.1 204 No Content\r\n" + c.want + ": v\r\n\r\n", out) << c.in;
  }
}

// A writer keeps the head of its last answer: each answer after it must come
// out as a fresh writer writes it, whatever changed in between.
TEST(ResponseBytesTest, AWriterThatWroteEarlierAnswersWritesEachAsNew) {
  const http::Pairs cors = {{"Access-Control-Allow-Origin", "*"}, {"P3P", "x"}};
  const http::Pairs typed = {{"Access-Control-Allow-Origin", "*"}, {"P3P", "x"}, {"Content-Type", "a/b"}};
  // The order matters, as each answer meets the head left by the one before. The second repeats
  // the first and takes the kept head; the third takes it too but changes Connection and the
  // sniffed type, which are written outside it. The fourth sets its own Content-Type and the fifth
  // does not: had has_content_type_ stayed true, the fifth would lack its type.
  const struct {
    http::Response response;
    Framing framing;
  } answers[] = {
      {Answer(200, "1.26", cors), {11, true, false}},
      {Answer(200, "1.26", cors), {11, true, false}},
      {Answer(200, "<p>", cors), {11, false, false}},
      {Answer(200, "{}", typed), {11, true, false}},
      {Answer(200, "{}", cors), {11, true, false}},
      {Answer(200, "{}", {{"Access-Control-Allow-Origin", "https://a.example"}, {"P3P", "x"}}), {11, true, false}},
      {Answer(200, "{}", {{"Access-Control-Allow-Origin", "*"}}), {11, true, false}},
      {Answer(404, "{}", {{"Access-Control-Allow-Origin", "*"}}), {11, true, false}},
      {Answer(404, "{}", {{"Access-Control-Allow-Origin", "*"}}), {10, true, false}},
      {Answer(403, ""), {11, true, false}},
      {Answer(200, "1.26", cors), {11, true, true}},
  };
  ResponseWriter writer;
  for (size_t i = 0; i < std::size(answers); ++i) {
    std::string kept, fresh;
    writer.Append(answers[i].response, answers[i].framing, &kept);
    ResponseWriter().Append(answers[i].response, answers[i].framing, &fresh);
    EXPECT_EQ(fresh, kept) << "answer " << i;
  }
}

}  // namespace
}  // namespace halvane::server
