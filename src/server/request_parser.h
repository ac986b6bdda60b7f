#pragma once

#include <cstdint>

#include <boost/beast/http/basic_parser.hpp>

#include "http/request.h"
#include "server/upgrade.h"

namespace halvane::server {

// Reads one request straight into the handlers' record: Beast checks the
// syntax and the framing, and every field lands in `http::Request` without
// a header container in between. A parser serves one request. The body has
// no limit until LimitBody: the route that sets it is known only once the
// header is read.
class RequestParser final : public boost::beast::http::basic_parser<true> {
 public:
  explicit RequestParser(std::uint32_t header_limit);

  // Once the header is read: method, target, path, query and headers.
  const http::Request& Head() const { return request_; }
  // Once the header is read: a body longer than `limit` fails the read with
  // `error::body_limit`.
  void LimitBody(std::uint64_t limit) { body_limit(limit); }

  // Valid once the header is read.
  unsigned Version() const { return version_; }
  // Whether the body's framing is one we can read. Only "chunked" alone
  // frames a body besides Content-Length; with any other coding the end of
  // the body is unknown, and guessing it invites request smuggling.
  bool FramingAccepted() const;
  // Whether the client waits for "100 Continue" before it sends the body.
  bool ExpectsContinue() const;

  // The whole request, its form not yet parsed; the parser is spent.
  http::Request Release() { return std::move(request_); }

 private:
  void on_request_impl(boost::beast::http::verb method, boost::beast::string_view method_text,
                       boost::beast::string_view target, int version, boost::beast::error_code& ec) override;
  void on_response_impl(int status, boost::beast::string_view reason, int version,
                        boost::beast::error_code& ec) override;
  void on_field_impl(boost::beast::http::field name, boost::beast::string_view name_text,
                     boost::beast::string_view value, boost::beast::error_code& ec) override;
  void on_header_impl(boost::beast::error_code& ec) override;
  void on_body_init_impl(const boost::optional<std::uint64_t>& content_length,
                         boost::beast::error_code& ec) override;
  std::size_t on_body_impl(boost::beast::string_view body, boost::beast::error_code& ec) override;
  void on_chunk_header_impl(std::uint64_t size, boost::beast::string_view extensions,
                            boost::beast::error_code& ec) override;
  std::size_t on_chunk_body_impl(std::uint64_t remain, boost::beast::string_view body,
                                 boost::beast::error_code& ec) override;
  void on_finish_impl(boost::beast::error_code& ec) override;

  http::Request request_;
  unsigned version_ = 11;
};

// The request as the WebSocket handshake reads it.
UpgradeRequest ToUpgradeRequest(const http::Request& request, unsigned version);

}  // namespace halvane::server
