/*
 * Wraps a socket in blocking calls for tests. Sends are synchronous, while reads go through
 * ReadSome, which runs the private io_context just long enough for one piece, the end or the
 * timeout.
 */
#include "support/loopback_client.h"

#include <array>

#include <boost/asio/write.hpp>

namespace halvane::support {

namespace asio = boost::asio;
using asio::ip::tcp;

LoopbackClient::LoopbackClient(int port) {
  boost::system::error_code ec;
  socket_.connect(tcp::endpoint(asio::ip::address_v4::loopback(), static_cast<unsigned short>(port)), ec);
  connected_ = !ec;
}

bool LoopbackClient::Send(std::string_view data) {
  boost::system::error_code ec;
  asio::write(socket_, asio::buffer(data), ec);
  return !ec;
}

bool LoopbackClient::EndSending() {
  boost::system::error_code ec;
  socket_.shutdown(tcp::socket::shutdown_send, ec);
  return !ec;
}

std::optional<std::string> LoopbackClient::ReadToEnd(std::chrono::milliseconds limit) {
  std::string received;
  for (;;) {
    // The limit starts anew with each piece, so it bounds the silence between pieces and not the
    // whole read.
    switch (ReadSome(&received, limit)) {
      case Read::kData:
        continue;
      case Read::kEnd:
        return received;
      case Read::kTimeout:
        return std::nullopt;
    }
  }
}

bool LoopbackClient::Quiet(std::chrono::milliseconds look) {
  std::string ignored;
  return ReadSome(&ignored, look) == Read::kTimeout;
}

LoopbackClient::Read LoopbackClient::ReadSome(std::string* into, std::chrono::milliseconds limit) {
  std::array<char, 4096> buffer;
  std::optional<Read> result;
  socket_.async_read_some(asio::buffer(buffer), [&](const boost::system::error_code& ec, size_t size) {
    // A cancelled read leaves result empty, which becomes kTimeout below.
    if (ec == asio::error::operation_aborted) return;
    into->append(buffer.data(), size);
    result = ec ? Read::kEnd : Read::kData;
  });
  // A context that ran out of work stays stopped, and would run nothing on the next call without
  // this.
  io_.restart();
  io_.run_for(limit);
  if (!result) {
    // The read may still complete between the deadline and the cancel; it counts then.
    boost::system::error_code ignored;
    // The handler refers to buffer and result on this stack frame, so it must have run before the
    // return.
    socket_.cancel(ignored);
    io_.restart();
    io_.run();
  }
  return result.value_or(Read::kTimeout);
}

}  // namespace halvane::support
