#pragma once

#include <memory>
#include <string>
#include <string_view>

#include <boost/asio/ip/tcp.hpp>

#include "server/tcp_server.h"

namespace halvane::server {

// What every delivery of one server needs.
struct Delivery {
  std::string token;  // for the IRIS.plus target
  Targets targets;
  Limits limits;
};

// Reads the connection to the peer's end of stream within the limits, then
// hands the text over on a thread of its own and closes the connection.
// Reading runs on the socket's io_context; a read error is reported and
// logged, a delivery beyond a limit is logged; either way the data is dropped.
void serveConnection(boost::asio::ip::tcp::socket socket, std::shared_ptr<const Delivery> delivery);

// Logs the text and hands it to the target it calls for: IRIS.plus with the
// delivery's token, Ostra with the configuration's token read now. A target's
// error is logged with its text.
void handOver(const std::string& text, const Delivery& delivery);

// True when the text holds "irisplus" in any letter case.
bool mentionsIrisPlus(std::string_view text);

}  // namespace halvane::server
