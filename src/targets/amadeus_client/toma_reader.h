#pragma once

#include <chrono>
#include <string>

#include <boost/asio/io_context.hpp>

#include "config/services.h"
#include "http/request.h"

namespace halvane::websocket {
class Hub;
}

namespace halvane::amadeus_client {

// How long GetToma waits for the bridge page's answer.
constexpr std::chrono::seconds kTomaWait{2};

// Where GetToma reaches the browser channel "/ws": the TLS peer is verified
// for `host` against the system's roots plus the PEM file `ca_file` (if any).
struct ChannelAddress {
  std::string host;
  int port = 0;
  std::string ca_file;
};

// Asks the bridge page for the TOMA mask over a connection of its own to the
// browser channel, which runs on the program's network context.
class TomaReader {
 public:
  TomaReader(const config::Services& services, boost::asio::io_context& network, websocket::Hub& hub);

  // Opens the connection under the local alias host name and the configured
  // HTTPS port, broadcasts "GET-TOMA" and returns the first message that
  // begins with "TOMA:", without the prefix (also when a frame joins it to
  // others). "TIMEOUT" when none came within kTomaWait; empty text (with an
  // error report and a "[GET-TOMA]" warning) when the connection cannot be
  // opened. The connection and its reader end before the call returns.
  std::string GetToma();
  std::string GetToma(const ChannelAddress& address);

  // "/get-toma": 200 with the text of GetToma as a plain-text body.
  void HandleGetToma(const http::Request& request, http::Response& response);

 private:
  const config::Services& services_;
  boost::asio::io_context& network_;
  websocket::Hub& hub_;
};

}  // namespace halvane::amadeus_client
