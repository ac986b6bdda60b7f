#pragma once

#include <functional>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/strand.hpp>
#include <boost/beast/http/message.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>

namespace halvane::server {

// A connection's executor: its own strand on the network threads' context.
// Named, not type-erased: every operation on the connection copies it.
using ConnectionExecutor = boost::asio::strand<boost::asio::io_context::executor_type>;
using ConnectionSocket = boost::asio::basic_stream_socket<boost::asio::ip::tcp, ConnectionExecutor>;
// The connection's TLS stream after the handshake. It keeps no deadlines:
// the connection sets its own, and so does the page that takes it over.
using TlsStream = boost::beast::ssl_stream<ConnectionSocket>;
using UpgradeRequest = boost::beast::http::request<boost::beast::http::string_body>;

// Takes over a connection whose request for exactly "/ws" asks for a WebSocket
// upgrade and passed the origin check. It owns the stream from then on and
// answers the handshake itself. Runs outside the I/O threads and may block.
using UpgradeHandler = std::function<void(TlsStream&& stream, UpgradeRequest&& request)>;

}  // namespace halvane::server
