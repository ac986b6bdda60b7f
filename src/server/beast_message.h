#pragma once

#include <string>
#include <string_view>

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include "http/request.h"

namespace halvane::server {

using BeastRequest = boost::beast::http::request<boost::beast::http::string_body>;
using BeastResponse = boost::beast::http::response<boost::beast::http::string_body>;

// "content-type" -> "Content-Type", "P3P" -> "P3p": the first letter and
// each letter after a hyphen upper-case, the others lower-case.
std::string CanonicalHeaderName(std::string_view name);

// The handlers' view of a received request, with path, query and form parsed.
http::Request FromBeast(const BeastRequest& message);

// The answer on the wire: header names in canonical form, Content-Type
// sniffed from a non-empty body unless the handler set one, Content-Length.
// A status outside 100..999 goes out as 500.
BeastResponse ToBeast(http::Response response, unsigned version, bool keep_alive);

}  // namespace halvane::server
