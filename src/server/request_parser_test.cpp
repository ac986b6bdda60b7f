/*
 * Runs requests written out as wire text through RequestParser and checks the record, the answers
 * drawn from the header, the errors and the conversion for the WebSocket handshake. Most tests go
 * through Parse, which repeats put until the parser is done or fails; the header test calls put
 * once, since its answers need no body.
 */
#include "server/request_parser.h"

#include <gtest/gtest.h>

#include <string>

#include <boost/asio/buffer.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/websocket/rfc6455.hpp>

#include "http/form.h"

namespace halvane::server {
namespace {

namespace beast_http = boost::beast::http;

// Feeds `wire` to a fresh parser as the connection does: the parser stops
// after the header, the body gets its limit, then the parser takes the body.
boost::beast::error_code Parse(RequestParser& parser, std::string_view wire, std::uint64_t body_limit = 1024) {
  boost::beast::error_code ec;
  bool limited = false;
  while (!ec && !parser.is_done()) {
    // is_header_done stays true while the body is read, so the flag keeps the limit from being set
    // again on each round. A request without a body is done with its header and leaves the loop
    // before this.
    if (parser.is_header_done() && !limited) {
      parser.LimitBody(body_limit);
      limited = true;
    }
    size_t used = parser.put(boost::asio::buffer(wire.data(), wire.size()), ec);
    // Without this, a call that takes no bytes and reports no error would be repeated forever on
    // the same input.
    if (used == 0 && !ec) ec = beast_http::error::need_more;
    wire.remove_prefix(used);
  }
  return ec;
}

TEST(RequestParserTest, FillsTheRequestFromTheWire) {
  RequestParser parser(1024);
  // An error_code converts to true when it holds an error, so ASSERT_FALSE means the whole request
  // was read.
  ASSERT_FALSE(Parse(parser,
                     "POST /login?token=q HTTP/1.1\r\nHost: x\r\nX-Mixed-Case: v\r\n"
                     "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: 7\r\n\r\ntoken=b"));
  EXPECT_EQ(11u, parser.Version());
  EXPECT_TRUE(parser.keep_alive());
  // Read before Release, which moves the request out from under Head.
  EXPECT_EQ("/login", parser.Head().path);
  http::Request request = parser.Release();
  ASSERT_TRUE(http::ParseForm(&request).ok());
  EXPECT_EQ("POST", request.method);
  EXPECT_EQ("/login?token=q", request.target);
  EXPECT_EQ("/login", request.path);
  // The query says "q" and the body "b" for the same name: the form value must come from the body.
  EXPECT_EQ("b", request.FormValue("token"));
  EXPECT_EQ("v", request.Header("x-mixed-case"));
  EXPECT_EQ("token=b", request.body);
}

// The chunks of 3 and 4 bytes join to 7; the sizes, the extension "ext=1" and the closing 0 chunk
// leave no trace in the body.
TEST(RequestParserTest, ChunkedBodyIsJoined) {
  RequestParser parser(1024);
  ASSERT_FALSE(Parse(parser,
                     "PUT /x HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n"
                     "3\r\nabc\r\n4;ext=1\r\ndefg\r\n0\r\n\r\n"));
  EXPECT_TRUE(parser.FramingAccepted());
  EXPECT_EQ("abcdefg", parser.Release().body);
}

TEST(RequestParserTest, HeaderDecidesFramingContinueAndKeepAlive) {
  struct Case {
    std::string header;
    bool framing_accepted;
    bool expects_continue;
    bool keep_alive;
  } const kCases[] = {
      {"GET / HTTP/1.1\r\n", true, false, true},
      {"GET / HTTP/1.0\r\n", true, false, false},
      {"GET / HTTP/1.1\r\nConnection: close\r\n", true, false, false},
      {"POST / HTTP/1.1\r\nExpect: 100-Continue\r\nContent-Length: 1\r\n", true, true, true},
      {"POST / HTTP/1.0\r\nExpect: 100-continue\r\nContent-Length: 1\r\n", true, false, false},
      {"POST / HTTP/1.1\r\nTransfer-Encoding: gzip, chunked\r\n", false, false, true},
  };
  for (const Case& c : kCases) {
    RequestParser parser(1024);
    boost::beast::error_code ec;
    // Each case ends its last header line; this adds the blank line that ends the header. The
    // bodies announced by Content-Length are never sent.
    std::string wire = c.header + "\r\n";
    parser.put(boost::asio::buffer(wire), ec);
    ASSERT_TRUE(parser.is_header_done()) << c.header << ec.message();
    // "gzip, chunked" gets through Beast's own header parsing, so FramingAccepted is what turns it
    // down.
    EXPECT_EQ(c.framing_accepted, parser.FramingAccepted()) << c.header;
    EXPECT_EQ(c.expects_continue, parser.ExpectsContinue()) << c.header;
    EXPECT_EQ(c.keep_alive, parser.keep_alive()) << c.header;
  }
}

TEST(RequestParserTest, LimitsAndBrokenSyntaxAreErrors) {
  struct Case {
    std::string wire;
    beast_http::error want;
  } const kCases[] = {
      // A declared length is the admission's to judge, before any of the body is read.
      {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\n\r\n41\r\n" + std::string(65, 'a') + "\r\n0\r\n\r\n",
       beast_http::error::body_limit},
      {"GET / HTTP/1.1\r\nX: " + std::string(200, 'a') + "\r\n\r\n", beast_http::error::header_limit},
      {"GET / HTTP/1.1\r\nContent-Length: 1\r\nContent-Length: 2\r\n\r\n",
       beast_http::error::multiple_content_length},
      {"POST / HTTP/1.1\r\nTransfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n\r\n",
       beast_http::error::bad_transfer_encoding},
      {"GET / HTTP/1.1\r\nNo colon\r\n\r\n", beast_http::error::bad_field},
  };
  for (const Case& c : kCases) {
    // The header may take 128 bytes and the body 64. The chunk size 41 is hexadecimal, 65 bytes,
    // one over the limit; the field of 200 letters overruns the header limit.
    RequestParser parser(128);
    // Wrapping the wanted value in an error_code compares the category as well as the number.
    EXPECT_EQ(boost::beast::error_code(c.want), Parse(parser, c.wire, 64)) << c.wire;
  }
}

TEST(RequestParserTest, UpgradeRequestKeepsWhatTheHandshakeReads) {
  RequestParser parser(1024);
  ASSERT_FALSE(Parse(parser,
                     "GET /ws HTTP/1.1\r\nHost: x\r\nConnection: Upgrade\r\nUpgrade: websocket\r\n"
                     "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n"));
  // Passed on separately because the handshake check depends on it: is_upgrade refuses anything
  // below HTTP/1.1.
  unsigned version = parser.Version();
  UpgradeRequest message = ToUpgradeRequest(parser.Release(), version);
  EXPECT_TRUE(boost::beast::websocket::is_upgrade(message));
  EXPECT_EQ("/ws", message.target());
  EXPECT_EQ("dGhlIHNhbXBsZSBub25jZQ==", message[beast_http::field::sec_websocket_key]);
}

}  // namespace
}  // namespace halvane::server
