#include "telephony/monitor.h"

#include <array>
#include <boost/asio/connect.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <chrono>
#include <thread>
#include <utility>

#include "config/settings.h"
#include "helper/http_client.h"
#include "logger/error_report.h"
#include "logger/log.h"

namespace telephony {

namespace {

namespace asio = boost::asio;
using asio::ip::tcp;

constexpr size_t kReadBufferSize = 4096;
constexpr std::chrono::milliseconds kTimeout{5000};

helper::Status connectionError(const std::string& text) {
  return helper::Status::Error("net", "error establishing connection to FRITZ!Box: " + text);
}

// Splits "host:port" at the last ":"; a bracketed IPv6 host loses its brackets.
std::pair<std::string, std::string> splitAddress(const std::string& address) {
  size_t colon = address.rfind(':');
  if (colon == std::string::npos) return {address, ""};
  std::string host = address.substr(0, colon);
  if (host.size() >= 2 && host.front() == '[' && host.back() == ']') host = host.substr(1, host.size() - 2);
  return {host, address.substr(colon + 1)};
}

}  // namespace

std::optional<std::string> webhookBody(const std::string& text) {
  size_t last = text.rfind(';');
  if (last == std::string::npos) return std::nullopt;
  return text.substr(0, last + 1);
}

std::string webhookUrl(const std::string& token) {
  return "https://" + config::GetSettings().api_host + "/tamsa/phone-system/webhook/" +
         helper::PathSegmentEscape(token);
}

phoneMonitor newPhoneMonitor(std::string token) {
  return phoneMonitor{std::move(token), std::make_shared<std::promise<helper::Status>>()};
}

void phoneMonitor::Listen(const std::string& address) const {
  auto [host, port] = splitAddress(address);
  asio::io_context context;
  tcp::resolver resolver(context);
  tcp::socket socket(context);
  boost::system::error_code ec;
  tcp::resolver::results_type endpoints = resolver.resolve(host, port, ec);
  if (!ec) asio::connect(socket, endpoints, ec);
  if (ec) {
    err->set_value(connectionError(ec.message()));
    return;
  }
  err->set_value(helper::Status::Ok());

  for (;;) {
    std::array<char, kReadBufferSize> buffer;
    size_t received = socket.read_some(asio::buffer(buffer), ec);
    if (ec) break;
    if (received == 0) continue;
    std::thread([monitor = *this, text = std::string(buffer.data(), received)] { monitor.Handle(text); }).detach();
  }
  socket.close(ec);
}

void phoneMonitor::Handle(const std::string& text) const {
  std::optional<std::string> body = webhookBody(text);
  if (!body) return;
  helper::HttpRequest request;
  request.method = "POST";
  request.url = webhookUrl(token);
  request.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
  request.body = std::move(*body);
  request.timeout = kTimeout;
  helper::HttpResponse response;
  helper::Status status = helper::Fetch(request, &response);
  if (!status.ok()) {
    report::CaptureError(status);
    logger::Warning({status.text()});
  }
}

helper::Status Monitor(const std::string& token, const std::string& host, const std::string& port) {
  phoneMonitor monitor = newPhoneMonitor(token);
  std::future<helper::Status> reported = monitor.err->get_future();
  std::thread([monitor, address = host + ":" + port] { monitor.Listen(address); }).detach();
  return reported.get();
}

}  // namespace telephony
