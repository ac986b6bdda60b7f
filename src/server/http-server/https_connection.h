#pragma once

#include <memory>
#include <optional>
#include <string>

#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/ssl/context.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/http/empty_body.hpp>
#include <boost/beast/http/parser.hpp>

#include "server/http-server/beast_message.h"
#include "server/http-server/blocking_pool.h"
#include "server/http-server/http_server.h"
#include "server/http-server/upgrade.h"

namespace http_server {

// One accepted HTTPS connection: TLS handshake, then requests one after the
// other. It lives by shared_from_this and runs on its own strand. Handlers
// that may block run on the pool; the router's inline answers do not leave
// the strand. Only a handshake has a time limit, so a peer that never
// finishes one cannot hold its socket for ever.
class HttpsConnection : public std::enable_shared_from_this<HttpsConnection> {
 public:
  HttpsConnection(boost::asio::ip::tcp::socket&& socket, boost::asio::ssl::context& tls,
                  std::shared_ptr<const HttpServer> handler, BlockingPool& pool);

  void Run();

 private:
  void onHandshake(boost::beast::error_code ec);
  void doRead();
  void onReadHeader(boost::beast::error_code ec);
  void doReadBody();
  void onRead(boost::beast::error_code ec);
  void answerReadError(boost::beast::error_code ec);
  void handOver(BeastRequest&& message);
  void serve();
  void doWrite();
  void onWrite(boost::beast::error_code ec);
  void writeBadRequest();
  void doClose();

  TlsStream stream_;
  std::shared_ptr<const HttpServer> handler_;
  BlockingPool& pool_;
  std::string peer_;
  boost::beast::flat_buffer buffer_;
  std::optional<boost::beast::http::request_parser<boost::beast::http::string_body>> parser_;
  Request request_;
  unsigned version_ = 11;
  bool keep_alive_ = false;
  BeastResponse response_;
  boost::beast::http::response<boost::beast::http::empty_body> continue_;
};

}  // namespace http_server
