#pragma once

#include <functional>

#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>

#include "server/page_place.h"

namespace halvane::server {

// A connection's TLS stream: the library's, over a TCP stream whose
// deadlines bound each wait. Its executor is the connection's own strand.
using TlsStream = boost::beast::ssl_stream<boost::beast::tcp_stream>;

using UpgradeRequest = boost::beast::http::request<boost::beast::http::string_body>;

// Takes over a connection whose request for exactly "/ws" asks for a WebSocket
// upgrade and passed the origin check. It owns the stream from then on and
// answers the handshake itself; the stream has no deadline set. The page
// keeps `place` for its life. Runs outside the I/O threads and may block.
using UpgradeHandler = std::function<void(TlsStream&& stream, UpgradeRequest&& request, PagePlace&& place)>;

}  // namespace halvane::server
