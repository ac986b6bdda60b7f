#include "support/fake_http_server.h"

#include <chrono>

#include <boost/asio/read.hpp>
#include <boost/asio/read_until.hpp>
#include <boost/asio/write.hpp>

#include "base/ascii.h"
#include "support/loopback_listener.h"

namespace halvane::support {

namespace asio = boost::asio;

namespace {

// Fills the request line and headers of *out from `head` (without the blank line).
void ParseHead(const std::string& head, FakeHttpServer::Request* out) {
  size_t line_end = head.find("\r\n");
  std::string request_line = head.substr(0, line_end);
  size_t sp1 = request_line.find(' ');
  size_t sp2 = request_line.find(' ', sp1 + 1);
  out->method = request_line.substr(0, sp1);
  out->target = request_line.substr(sp1 + 1, sp2 - sp1 - 1);
  size_t pos = line_end == std::string::npos ? head.size() : line_end + 2;
  while (pos < head.size()) {
    size_t end = head.find("\r\n", pos);
    if (end == std::string::npos) end = head.size();
    std::string line = head.substr(pos, end - pos);
    size_t colon = line.find(':');
    if (colon != std::string::npos) {
      size_t v = line.find_first_not_of(' ', colon + 1);
      out->headers[base::AsciiLowered(line.substr(0, colon))] = v == std::string::npos ? "" : line.substr(v);
    }
    pos = end + 2;
  }
}

std::string Take(asio::streambuf& data, size_t size) {
  std::string text(asio::buffers_begin(data.data()), asio::buffers_begin(data.data()) + static_cast<long>(size));
  data.consume(size);
  return text;
}

}  // namespace

FakeHttpServer::FakeHttpServer() {
  port_ = BindLoopback(listener_);
  boost::system::error_code ignored;
  listener_.listen(64, ignored);
  // Queued before the thread starts, because run() returns at once when it has no work.
  DoAccept();
  thread_ = std::thread([this] { io_.run(); });
}

FakeHttpServer::~FakeHttpServer() {
  // Pending handlers are dropped, and the join keeps the members alive until the thread has left
  // them.
  io_.stop();
  thread_.join();
}

void FakeHttpServer::SetAnswer(int status, std::string body) {
  base::MutexLock lock(&mutex_);
  status_ = status;
  body_ = std::move(body);
}

void FakeHttpServer::SetHang(bool hang) {
  base::MutexLock lock(&mutex_);
  hang_ = hang;
}

bool FakeHttpServer::WaitForRequests(size_t count, double seconds) {
  base::MutexLock lock(&mutex_);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (received_.size() < count) {
    if (!arrived_.WaitUntil(&mutex_, deadline)) break;
  }
  return received_.size() >= count;
}

std::vector<FakeHttpServer::Request> FakeHttpServer::Received() {
  base::MutexLock lock(&mutex_);
  return received_;
}

void FakeHttpServer::DoAccept() {
  Connection& connection = connections_.emplace_back(io_);
  listener_.async_accept(connection.socket, [this, &connection](const boost::system::error_code& ec) {
    if (ec) return;
    asio::async_read_until(connection.socket, connection.data, "\r\n\r\n",
                           [this, &connection](const boost::system::error_code& ec, size_t head_size) {
                             if (!ec) OnHead(connection, head_size);
                           });
    DoAccept();
  });
}

void FakeHttpServer::OnHead(Connection& connection, size_t head_size) {
  // The read may have gone past the blank line; what is left in the buffer is the start of the
  // body.
  std::string head = Take(connection.data, head_size);
  ParseHead(head.substr(0, head.size() - 4), &connection.request);
  auto& headers = connection.request.headers;
  size_t length = headers.count("content-length") ? std::stoul(headers["content-length"]) : 0;
  if (connection.data.size() >= length) {
    OnRequest(connection);
    return;
  }
  // Reads only the missing part: with a length of 10 and 4 bytes buffered, 6 more.
  asio::async_read(connection.socket, connection.data, asio::transfer_exactly(length - connection.data.size()),
                   [this, &connection](const boost::system::error_code& ec, size_t) {
                     if (!ec) OnRequest(connection);
                   });
}

void FakeHttpServer::OnRequest(Connection& connection) {
  Request& request = connection.request;
  request.body = Take(connection.data, connection.data.size());
  base::MutexLock lock(&mutex_);
  received_.push_back(request);
  arrived_.SignalAll();
  if (hang_) return;
  std::string answer = "HTTP/1.1 " + std::to_string(status_) +
                       " X\r\nContent-Length: " + std::to_string(body_.size()) + "\r\nConnection: close\r\n\r\n" +
                       body_;
  lock.Unlock();
  boost::system::error_code ignored;
  asio::write(connection.socket, asio::buffer(answer), ignored);
  connection.socket.close(ignored);
}

}  // namespace halvane::support
