/*
 * Turns Beast's parse callbacks into one http::Request: the request line and fields are copied as
 * they are read, the target is split when the header ends, and body pieces are appended after
 * that. The questions about framing and "Expect" are answered from the stored headers, so they
 * must be asked before Release moves the request out. ToUpgradeRequest goes the other way and
 * builds a Beast message from the record.
 */
#include "server/request_parser.h"

#include <algorithm>
#include <string>

#include <boost/beast/core/string.hpp>
#include <boost/beast/http/rfc7230.hpp>

#include "http/form.h"

namespace halvane::server {

namespace beast = boost::beast;
namespace beast_http = beast::http;

namespace {

// A declared length is not taken on trust: the body grows as it arrives.
constexpr std::uint64_t kBodyReserveLimit = 64 * 1024;

}  // namespace

RequestParser::RequestParser(std::uint32_t header_limit) {
  // The parameter hides the base class's function of the same name, hence `this->`.
  this->header_limit(header_limit);
  body_limit(boost::none);
}

bool RequestParser::FramingAccepted() const {
  const std::string* coding = nullptr;
  for (const auto& [name, value] : request_.headers) {
    if (!beast::iequals(name, "Transfer-Encoding")) continue;
    // A second Transfer-Encoding line is refused even if both say "chunked".
    if (coding != nullptr) return false;
    coding = &value;
  }
  if (coding == nullptr) return true;
  beast_http::token_list codings(*coding);
  auto first = codings.begin();
  // The end test comes first because an empty list has no element to read. "gzip, chunked" fails
  // on its first element, "chunked, gzip" on the last test.
  return first != codings.end() && beast::iequals(*first, "chunked") && std::next(first) == codings.end();
}

bool RequestParser::ExpectsContinue() const {
  auto expect = request_.Header("Expect");
  return version_ == 11 && expect && beast::iequals(*expect, "100-continue");
}

void RequestParser::on_request_impl(beast_http::verb, beast::string_view method_text, beast::string_view target,
                                    int version, beast::error_code&) {
  request_.method.assign(method_text.data(), method_text.size());
  request_.target.assign(target.data(), target.size());
  version_ = static_cast<unsigned>(version);
}

// A request parser never sees a status line.
void RequestParser::on_response_impl(int, beast::string_view, int, beast::error_code& ec) {
  ec = beast_http::error::bad_version;
}

void RequestParser::on_field_impl(beast_http::field, beast::string_view name_text, beast::string_view value,
                                  beast::error_code&) {
  // Repeated names stay separate entries, which is how FramingAccepted can see a second
  // Transfer-Encoding.
  request_.headers.emplace_back(std::string(name_text.data(), name_text.size()),
                                std::string(value.data(), value.size()));
}

void RequestParser::on_header_impl(beast::error_code&) { http::ParseTarget(&request_); }

void RequestParser::on_body_init_impl(const boost::optional<std::uint64_t>& content_length, beast::error_code&) {
  // Only capacity is capped: for a declared 1000000 bytes 65536 are reserved, and append grows the
  // string past that.
  if (content_length) request_.body.reserve(static_cast<size_t>(std::min(*content_length, kBodyReserveLimit)));
}

std::size_t RequestParser::on_body_impl(beast::string_view body, beast::error_code&) {
  request_.body.append(body.data(), body.size());
  // The count tells Beast how much was consumed; here it is the whole piece.
  return body.size();
}

void RequestParser::on_chunk_header_impl(std::uint64_t, beast::string_view, beast::error_code&) {}

std::size_t RequestParser::on_chunk_body_impl(std::uint64_t, beast::string_view body, beast::error_code&) {
  request_.body.append(body.data(), body.size());
  return body.size();
}

void RequestParser::on_finish_impl(beast::error_code&) {}

UpgradeRequest ToUpgradeRequest(const http::Request& request, unsigned version) {
  UpgradeRequest message;
  message.method_string(request.method);
  message.target(request.target);
  message.version(version);
  // insert adds a field beside an earlier one of the same name, where set would replace it.
  for (const auto& [name, value] : request.headers) message.insert(name, value);
  message.body() = request.body;
  return message;
}

}  // namespace halvane::server
