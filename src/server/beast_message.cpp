#include "server/beast_message.h"

#include "http/form.h"

namespace halvane::server {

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

}  // namespace halvane::server
