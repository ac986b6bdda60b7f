#include "targets/ostra_client/ostra_client.h"

#include "config/configuration.h"
#include "net/http_client.h"
#include "report/error_report.h"
#include "log/log.h"

namespace halvane::ostra_client {

namespace {

constexpr char kImportPath[] = "/ostra/import/";

bool isQuote(char c) { return c == '"' || c == '\''; }
bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

targets::Error unreachable() { return targets::Error{404, "Unable to connect to local Ostra"}; }

}  // namespace

// The match is that of application=("|')[a-zA-Z]+("|'), written out by hand:
// std::regex recurses once per repeated letter and overflows the stack on a
// long attribute value, and deliveries come from outside.
std::string rewriteApplication(const std::string& data) {
  static const std::string kName = "application=";
  std::string out;
  out.reserve(data.size());
  size_t copied = 0;
  size_t at = data.find(kName);
  while (at != std::string::npos) {
    size_t i = at + kName.size();
    bool matched = false;
    if (i < data.size() && isQuote(data[i])) {
      size_t letters = i + 1;
      size_t end = letters;
      while (end < data.size() && isAsciiLetter(data[end])) ++end;
      matched = end > letters && end < data.size() && isQuote(data[end]);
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

OstraClient::OstraClient(targets::HttpClientFactory make_client) : httpClient_(std::move(make_client)) {}

std::optional<targets::Error> OstraClient::Handle(const std::string& token, const std::string& data) {
  if (token.empty()) return targets::Error{401, "Unauthorized"};

  net::HttpRequest request;
  request.method = "POST";
  request.url = config::CentralBaseUrl() + kImportPath;
  request.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
  request.body = net::FormEncode({{"token", token}, {"xml", rewriteApplication(data)}});

  net::HttpResponse response;
  base::Status status = httpClient_.Get().Do(request, &response);
  if (!status.ok()) {
    report::CaptureError(status);
    return unreachable();
  }
  // One part: a part of its own would put a second blank before the body.
  log::Info({"OSTRA responded: " + response.body});
  return std::nullopt;
}

std::unique_ptr<OstraClient> New() { return std::make_unique<OstraClient>(); }

}  // namespace halvane::ostra_client
