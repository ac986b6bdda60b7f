#include "http/request.h"

#include "base/ascii.h"

namespace halvane::http {

namespace {

std::optional<std::string> FirstValue(const Pairs& pairs, const std::string& key) {
  for (const auto& [name, value] : pairs) {
    if (name == key) return value;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> Request::Header(const std::string& name) const {
  for (const auto& [key, value] : headers) {
    if (base::EqualsIgnoringAsciiCase(key, name)) return value;
  }
  return std::nullopt;
}

std::optional<std::string> Request::FormValue(const std::string& key) const { return FirstValue(form, key); }

std::optional<std::string> Request::QueryValue(const std::string& key) const { return FirstValue(query, key); }

void Response::SetHeader(const std::string& name, const std::string& value) {
  for (auto& [key, old] : headers) {
    if (base::EqualsIgnoringAsciiCase(key, name)) {
      old = value;
      return;
    }
  }
  headers.emplace_back(name, value);
}

base::Status GetPayloadFromRequest(const Request& request, const std::string& key, std::string* payload) {
  payload->clear();
  if (request.method == "GET") {
    *payload = request.QueryValue(key).value_or("");
  } else if (request.method == "POST") {
    *payload = request.FormValue(key).value_or("");
  } else {
    return base::Status::Error(base::Code::kInvalidInput, "Only POST and GET requests allowed");
  }
  return base::Status::Ok();
}

}  // namespace halvane::http
