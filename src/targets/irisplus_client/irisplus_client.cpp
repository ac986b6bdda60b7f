#include "targets/irisplus_client/irisplus_client.h"

#include <string_view>

#include "net/http_client.h"
#include "targets/tcp_line.h"

namespace halvane::irisplus_client {

namespace {

constexpr int kDefaultPort = 4747;
constexpr int kUapPort = 5322;
constexpr char kConvertPath[] = "/halvane/convert";

// One way of reaching the local web server, and what is logged when it fails.
struct Attempt {
  std::string url;
  // Both views point at string literals, so an Attempt owns no more than its URL.
  std::string_view failure;
  std::string_view next;  // empty for the last attempt
};

// `query` is inserted as it stands, so the caller must have encoded it.
std::string IrisPlusUrl(const std::string& scheme, const std::string& host, int port, const std::string& query) {
  return scheme + "://" + host + ":" + std::to_string(port) + "/?" + query;
}

}  // namespace

IrisPlusClient::IrisPlusClient(const config::Services& services, int compatibility_port)
    : services_(services), compatibility_port_(compatibility_port) {}

std::optional<targets::Error> IrisPlusClient::CompatibilityHandle(const std::string&, const std::string& data) {
  services_.log.Info({"IRIS.plus", "compatibility for tcp/13000"});
  if (!targets::SendLine(compatibility_port_, data).ok()) {
    return targets::Error{base::Status::Error(base::Code::kNetwork, "Unable to connect to local IRIS.plus"), 404};
  }
  return std::nullopt;
}

std::optional<targets::Error> IrisPlusClient::Handle(const std::string& token, const std::string& data) {
  // Taken on the TCP port: no conversion and no HTTP attempt.
  if (!CompatibilityHandle(token, data).has_value()) return std::nullopt;

  const net::HttpClient& http = services_.http;
  std::string payload = data;
  if (data.find("<GATE2MX") != std::string::npos) {
    net::HttpRequest convert;
    convert.method = "POST";
    convert.url = services_.configuration.CentralBaseUrl() + kConvertPath;
    convert.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    convert.body = net::FormEncode({{"data", data}, {"target", "irisplus"}});
    services_.log.Info({convert.body});
    net::HttpResponse converted;
    base::Status status = http.Fetch(convert, &converted);
    if (!status.ok()) {
      services_.log.Warning({"[IRISplus] Unable to connect to converter", status.text()});
      return targets::Error{base::Status::Error(base::Code::kNetwork, "Unable to connect to converter"), 404};
    }
    payload = std::move(converted.body);
  }
  services_.log.Info({"CONVERTER RESPONSE:", payload});

  std::string query = net::FormEncode({{"request", payload}});
  const std::string& host = services_.settings.irisplus_host;
  const Attempt attempts[] = {
      {IrisPlusUrl("https", host, services_.configuration.DestinationPort("irisPlus"), query),
       "Unable to connect to local IRIS.plus:", "use default port 4747 instead.."},
      {IrisPlusUrl("https", host, kDefaultPort, query),
       "Unable to connect to default IRIS.plus:", "use UAP port 5322 instead.."},
      {IrisPlusUrl("http", "localhost", kUapPort, query), "Unable to connect to UAP IRIS.plus:", ""},
  };
  services_.log.Info({"ENCODED:", attempts[0].url});

  for (const Attempt& attempt : attempts) {
    net::HttpRequest request;
    request.url = attempt.url;
    net::HttpResponse response;
    base::Status status = http.Fetch(request, &response);
    if (status.ok()) {
      services_.log.Info({"transmitted successfully"});
      return std::nullopt;
    }
    services_.log.Warning({attempt.failure, status.text()});
    if (!attempt.next.empty()) services_.log.Info({attempt.next});
  }
  return targets::Error{base::Status::Error(base::Code::kNetwork, "Unable to connect to IRIS.plus"), 404};
}

}  // namespace halvane::irisplus_client
