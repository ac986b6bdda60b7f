#pragma once

#include <functional>
#include <list>
#include <map>
#include <string>
#include <thread>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/streambuf.hpp>

#include "base/mutex.h"

namespace halvane::support {

// A plain HTTP/1.1 server on 127.0.0.1 for unit tests. It records every
// request and answers with `answer`; with `hang` set it accepts, reads the
// request and then holds the connection without answering until destroyed.
class FakeHttpServer {
 public:
  struct Request {
    std::string method;
    std::string target;
    std::map<std::string, std::string> headers;  // names in lower case
    std::string body;
  };

  FakeHttpServer();
  ~FakeHttpServer();

  int Port() const { return port_; }
  void SetAnswer(int status, std::string body);
  void SetHang(bool hang);

  // Waits up to `seconds` until `count` requests have arrived.
  bool WaitForRequests(size_t count, double seconds);
  std::vector<Request> Received();

 private:
  // One accepted connection; it lives in connections_ until the server is
  // destroyed, so a held one stays open.
  struct Connection {
    explicit Connection(boost::asio::io_context& io) : socket(io) {}
    boost::asio::ip::tcp::socket socket;
    boost::asio::streambuf data;
    Request request;
  };

  // Run on the serving thread only.
  void DoAccept();
  void OnHead(Connection& connection, size_t head_size);
  void OnRequest(Connection& connection);

  boost::asio::io_context io_;
  boost::asio::ip::tcp::acceptor listener_{io_};
  int port_ = 0;
  std::list<Connection> connections_;
  base::Mutex mutex_;
  base::CondVar arrived_;
  std::vector<Request> received_ GUARDED_BY(mutex_);
  int status_ GUARDED_BY(mutex_) = 200;
  std::string body_ GUARDED_BY(mutex_);
  bool hang_ GUARDED_BY(mutex_) = false;
  std::thread thread_;
};

}  // namespace halvane::support
