#pragma once

#include <string>

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include "http/request.h"

namespace halvane::server {

using BeastRequest = boost::beast::http::request<boost::beast::http::string_body>;

// The handlers' view of a received request, with path, query and form parsed.
http::Request FromBeast(const BeastRequest& message);

}  // namespace halvane::server
