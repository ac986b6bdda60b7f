#include "server/beast_message.h"

#include <cctype>

#include "http/form.h"
#include "server/sniff.h"

namespace halvane::server {

namespace beast_http = boost::beast::http;

std::string CanonicalHeaderName(std::string_view name) {
  std::string out(name);
  bool upper = true;
  for (char& c : out) {
    unsigned char u = static_cast<unsigned char>(c);
    c = static_cast<char>(upper ? std::toupper(u) : std::tolower(u));
    upper = c == '-';
  }
  return out;
}

http::Request FromBeast(const BeastRequest& message) {
  http::Request request;
  request.method = std::string(message.method_string());
  request.target = std::string(message.target());
  for (const auto& field : message) {
    request.headers.emplace_back(std::string(field.name_string()), std::string(field.value()));
  }
  request.body = message.body();
  http::ParseRequest(&request);
  return request;
}

BeastResponse ToBeast(http::Response response, unsigned version, bool keep_alive) {
  BeastResponse message;
  message.version(version);
  message.result(response.status >= 100 && response.status <= 999 ? static_cast<unsigned>(response.status) : 500u);
  bool has_content_type = false;
  for (const auto& [name, value] : response.headers) {
    std::string canonical = CanonicalHeaderName(name);
    if (canonical == "Content-Type") has_content_type = true;
    message.insert(canonical, value);
  }
  if (!has_content_type && !response.body.empty()) {
    message.insert("Content-Type", DetectContentType(response.body));
  }
  message.body() = std::move(response.body);
  message.keep_alive(keep_alive);
  message.prepare_payload();
  return message;
}

}  // namespace halvane::server
