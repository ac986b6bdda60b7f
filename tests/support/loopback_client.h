#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <string_view>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>

namespace halvane::support {

// A client connection to a port of 127.0.0.1 whose reads wait a limited
// time, so that a test fails instead of hanging on a peer that stays silent.
class LoopbackClient {
 public:
  explicit LoopbackClient(int port);
  LoopbackClient(const LoopbackClient&) = delete;
  LoopbackClient& operator=(const LoopbackClient&) = delete;

  bool Connected() const { return connected_; }

  // Writes all of `data`; false when a write fails.
  bool Send(std::string_view data);
  // Ends the sending side, as the end of a delivery; false when that fails.
  bool EndSending();

  // Reads until the peer ends the connection (or resets it) and gives what
  // arrived before; nullopt when `limit` passes without data or the end.
  std::optional<std::string> ReadToEnd(std::chrono::milliseconds limit);
  // True when neither data nor the end arrives within `look`.
  bool Quiet(std::chrono::milliseconds look);

 private:
  enum class Read { kData, kEnd, kTimeout };
  // Waits up to `limit` for the next piece and appends it to *into.
  Read ReadSome(std::string* into, std::chrono::milliseconds limit);

  boost::asio::io_context io_;
  boost::asio::ip::tcp::socket socket_{io_};
  bool connected_ = false;
};

}  // namespace halvane::support
