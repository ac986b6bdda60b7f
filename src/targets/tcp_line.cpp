#include "targets/tcp_line.h"

#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/write.hpp>

namespace halvane::targets {

namespace asio = boost::asio;
using asio::ip::tcp;

base::Status SendLine(int port, const std::string& data) {
  std::string where = "127.0.0.1:" + std::to_string(port);
  if (port <= 0 || port > 65535)
    return base::Status::Error(base::Code::kInvalidInput, "dial " + where + ": invalid port");

  // A blocking exchange on the caller's thread (a hand-over, never a network
  // thread): the context is only the socket's executor and is never run.
  asio::io_context io;
  tcp::socket socket(io);
  boost::system::error_code error;
  socket.connect(tcp::endpoint(asio::ip::address_v4::loopback(), static_cast<unsigned short>(port)), error);
  if (error) return base::Status::Error(base::Code::kNetwork, "dial " + where + ": " + error.message());

  std::string line = data + "\n";
  asio::write(socket, asio::buffer(line), error);
  if (error) return base::Status::Error(base::Code::kNetwork, "write " + where + ": " + error.message());
  // The peer sees the end of the data before the socket goes away.
  socket.shutdown(tcp::socket::shutdown_send, error);
  socket.close(error);
  return base::Status::Ok();
}

}  // namespace halvane::targets
