#include "support/stalling_peer.h"

#include <chrono>

#include <boost/asio/read_until.hpp>
#include <boost/asio/write.hpp>

#include "support/loopback_listener.h"

namespace halvane::support {

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {

// Writes `text` whole; the peer only stalls, so a failed write is of no interest.
void Send(tcp::socket& socket, const std::string& text) {
  boost::system::error_code ignored;
  asio::write(socket, asio::buffer(text), ignored);
}

}  // namespace

StallingPeer::StallingPeer(Step step) : step_(step) {
  port_ = BindLoopback(listener_);
  boost::system::error_code ignored;
  if (step_ == Step::kConnect) {
    // With a backlog of 0 one unaccepted connection fills the queue; the
    // kernel then drops every further SYN and the client keeps waiting.
    // The fillers' connects start at once and are never waited for.
    listener_.listen(0, ignored);
    tcp::endpoint at(asio::ip::address_v4::loopback(), static_cast<unsigned short>(port_));
    for (int i = 0; i < 2; ++i) {
      fillers_.emplace_back(io_);
      fillers_.back().async_connect(at, [](const boost::system::error_code&) {});
    }
    return;
  }
  listener_.listen(16, ignored);
  DoAccept();
  thread_ = std::thread([this] { io_.run(); });
}

StallingPeer::~StallingPeer() {
  io_.stop();
  if (thread_.joinable()) thread_.join();
}

std::string StallingPeer::Url(const std::string& path) const {
  return "http://127.0.0.1:" + std::to_string(port_) + path;
}

void StallingPeer::DoAccept() {
  Held& held = held_.emplace_back(io_);
  listener_.async_accept(held.socket, [this, &held](const boost::system::error_code& ec) {
    if (ec) return;
    asio::async_read_until(held.socket, held.head, "\r\n\r\n",
                           [this, &held](const boost::system::error_code& ec, size_t) {
                             if (!ec) OnHead(held);
                           });
    DoAccept();
  });
}

void StallingPeer::OnHead(Held& held) {
  switch (step_) {
    case Step::kBody:
      Send(held.socket, "HTTP/1.1 200 OK\r\nContent-Length: 100\r\n\r\n");
      break;
    case Step::kTrickle:
      Send(held.socket, "HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\n");
      DoTrickle(held);
      break;
    default:
      break;
  }
}

void StallingPeer::DoTrickle(Held& held) {
  if (held.sent == 10) return;
  held.timer.expires_after(std::chrono::milliseconds(100));
  held.timer.async_wait([this, &held](const boost::system::error_code& ec) {
    if (ec) return;
    Send(held.socket, "x");
    ++held.sent;
    DoTrickle(held);
  });
}

}  // namespace halvane::support
