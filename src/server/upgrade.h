#pragma once

#include <functional>

#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>

#include "server/connection_socket.h"
#include "server/tls_stream.h"

namespace halvane::server {

using UpgradeRequest = boost::beast::http::request<boost::beast::http::string_body>;

// Takes over a connection whose request for exactly "/ws" asks for a WebSocket
// upgrade and passed the origin check. It owns the stream from then on and
// answers the handshake itself. Runs outside the I/O threads and may block.
using UpgradeHandler = std::function<void(TlsStream&& stream, UpgradeRequest&& request)>;

}  // namespace halvane::server
