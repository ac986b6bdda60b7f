#pragma once

#include <list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/streambuf.hpp>

namespace halvane::support {

// A plain HTTP peer on 127.0.0.1 that lets an exchange stall at one step, for
// the client's time-outs. Held connections stay open until it is destroyed.
class StallingPeer {
 public:
  enum class Step {
    kConnect,  // the accept queue is full, so a connect never completes
    kAnswer,   // reads the request and never answers
    kBody,     // reads the request, sends the answer's head and no body
    kTrickle,  // sends a 10-byte body one byte every 100 ms, then ends
  };

  explicit StallingPeer(Step step);
  ~StallingPeer();
  StallingPeer(const StallingPeer&) = delete;
  StallingPeer& operator=(const StallingPeer&) = delete;

  int Port() const { return port_; }
  std::string Url(const std::string& path = "/") const;

 private:
  // One accepted connection; it lives in held_ until the peer is destroyed.
  struct Held {
    explicit Held(boost::asio::io_context& io) : socket(io), timer(io) {}
    boost::asio::ip::tcp::socket socket;
    boost::asio::streambuf head;
    boost::asio::steady_timer timer;
    int sent = 0;  // body bytes trickled so far
  };

  // Run on the serving thread only.
  void DoAccept();
  void OnHead(Held& held);
  void DoTrickle(Held& held);

  Step step_;
  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor listener_{io_};
  int port_ = 0;
  std::vector<boost::asio::ip::tcp::socket> fillers_;  // fill the accept queue (kConnect)
  std::list<Held> held_;
  std::thread thread_;
};

}  // namespace halvane::support
