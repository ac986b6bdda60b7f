#include "targets/irisplus_client/irisplus_client.h"

#include <string_view>

#include "targets/tcp_line.h"
#include "config/configuration.h"
#include "config/settings.h"
#include "net/http_client.h"
#include "log/log.h"

namespace halvane::irisplus_client {

namespace {

constexpr int kDefaultPort = 4747;
constexpr int kUapPort = 5322;
constexpr char kConvertPath[] = "/halvane/convert";

// One way of reaching the local web server, and what is logged when it fails.
struct Attempt {
  std::string url;
  std::string_view failure;
  std::string_view next;  // empty for the last attempt
};

std::string irisPlusUrl(const std::string& scheme, const std::string& host, int port, const std::string& query) {
  return scheme + "://" + host + ":" + std::to_string(port) + "/?" + query;
}

}  // namespace

IrisPlusClient::IrisPlusClient(targets::HttpClientFactory make_client, int compatibility_port)
    : httpClient_(std::move(make_client)), compatibilityPort_(compatibility_port) {}

std::optional<targets::Error> IrisPlusClient::compatibilityHandle(const std::string&, const std::string& data) {
  log::Info({"IRIS.plus", "compatibility for tcp/13000"});
  if (!targets::SendLine(compatibilityPort_, data).ok()) {
    return targets::Error{404, "Unable to connect to local IRIS.plus"};
  }
  return std::nullopt;
}

std::optional<targets::Error> IrisPlusClient::Handle(const std::string& token, const std::string& data) {
  // Taken on the TCP port: no conversion and no HTTP attempt.
  if (!compatibilityHandle(token, data).has_value()) return std::nullopt;

  targets::HttpClient& http = httpClient_.Get();
  std::string payload = data;
  if (data.find("<GATE2MX") != std::string::npos) {
    net::HttpRequest convert;
    convert.method = "POST";
    convert.url = config::CentralBaseUrl() + kConvertPath;
    convert.headers = {{"Content-Type", "application/x-www-form-urlencoded"}};
    convert.body = net::FormEncode({{"data", data}, {"target", "irisplus"}});
    log::Info({convert.body});
    net::HttpResponse converted;
    base::Status status = http.Do(convert, &converted);
    if (!status.ok()) {
      log::Warning({"[IRISplus] Unable to connect to converter", status.text()});
      return targets::Error{404, "Unable to connect to converter"};
    }
    payload = std::move(converted.body);
  }
  log::Info({"CONVERTER RESPONSE:", payload});

  std::string query = net::FormEncode({{"request", payload}});
  const std::string& host = config::GetSettings().irisplus_host;
  const Attempt attempts[] = {
      {irisPlusUrl("https", host, config::Config().DestinationPort("irisPlus"), query),
       "Unable to connect to local IRIS.plus:", "use default port 4747 instead.."},
      {irisPlusUrl("https", host, kDefaultPort, query), "Unable to connect to default IRIS.plus:",
       "use UAP port 5322 instead.."},
      {irisPlusUrl("http", "localhost", kUapPort, query), "Unable to connect to UAP IRIS.plus:", ""},
  };
  log::Info({"ENCODED:", attempts[0].url});

  for (const Attempt& attempt : attempts) {
    net::HttpRequest request;
    request.url = attempt.url;
    net::HttpResponse response;
    base::Status status = http.Do(request, &response);
    if (status.ok()) {
      log::Info({"transmitted successfully"});
      return std::nullopt;
    }
    log::Warning({attempt.failure, status.text()});
    if (!attempt.next.empty()) log::Info({attempt.next});
  }
  return targets::Error{404, "Unable to connect to IRIS.plus"};
}

std::unique_ptr<IrisPlusClient> New() { return std::make_unique<IrisPlusClient>(); }

}  // namespace halvane::irisplus_client
