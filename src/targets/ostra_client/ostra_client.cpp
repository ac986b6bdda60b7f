#include "targets/ostra_client/ostra_client.h"

#include "net/http_client.h"

namespace halvane::ostra_client {

namespace {

constexpr char kImportPath[] = "/ostra/import/";

bool IsQuote(char c) { return c == '"' || c == '\''; }
bool IsAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

targets::Error Unreachable() {
  return targets::Error{base::Status::Error(base::Code::kNetwork, "Unable to connect to local Ostra"), 404};
}

}  // namespace

// The match is that of application=("|')[a-zA-Z]+("|'), written out by hand:
// std::regex recurses once per repeated letter and overflows the stack on a
// long attribute value, and deliveries come from outside.
std::string RewriteApplication(const std::string& data) {
  static const std::string kName = "application=";
  std::string out;
  out.reserve(data.size());
  size_t copied = 0;
  size_t at = data.find(kName);
  while (at != std::string::npos) {
    size_t i = at + kName.size();
    bool matched = false;
    if (i < data.size() && IsQuote(data[i])) {
      size_t letters = i + 1;
      size_t end = letters;
      while (end < data.size() && IsAsciiLetter(data[end])) ++end;
      matched = end > letters && end < data.size() && IsQuote(data[end]);
      i = end + 1;
    }
    if (matched) {
      out.append(data, copied, at - copied);
      out += "application=\"ostra\"";
      copied = i;
      at = data.find(kName, i);
    } else {
      at = data.find(kName, at + 1);
    }
  }
  out.append(data, copied, std::string::npos);
  return out;
}

OstraClient::OstraClient(const config::Services& services) : services_(services) {}

std::optional<targets::Error> OstraClient::Handle(const std::string& token, const std::string& data) {
  if (token.empty()) return targets::Error{base::Status::Error(base::Code::kUnauthorized, "Unauthorized"), 401};

  net::HttpRequest request;
  request.method = "POST";
  request.url = services_.configuration.CentralBaseUrl() + kImportPath;
  request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
  request.body = net::FormEncode({{"token", token}, {"xml", RewriteApplication(data)}});

  net::HttpResponse response;
  base::Status status = services_.http.Fetch(request, &response);
  if (!status.ok()) {
    services_.reporter.CaptureError(status);
    return Unreachable();
  }
  // One part: a part of its own would put a second blank before the body.
  services_.log.Info({"OSTRA responded: " + response.body});
  return std::nullopt;
}

}  // namespace halvane::ostra_client
