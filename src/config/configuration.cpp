#include "config/configuration.h"

#include <nlohmann/json.hpp>

#include <memory>

#include "config/crs_transfer_set.h"
#include "config/settings.h"
#include "net/http_client.h"
#include "base/json_escape.h"

namespace halvane::config {

namespace {
std::unique_ptr<Configuration> record_;

}  // namespace

Configuration::Configuration(std::string version) { values_.Version = std::move(version); }

ConfigValues Configuration::Snapshot() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return values_;
}

void Configuration::Update(const std::function<void(ConfigValues&)>& change) {
  std::lock_guard<std::mutex> lock(mutex_);
  change(values_);
}

std::string Configuration::GetVersion() const { return Snapshot().Version; }
int32_t Configuration::TcpPort() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return values_.TcpPort;
}
int32_t Configuration::HTTPSPort() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return values_.HTTPSPort;
}
int32_t Configuration::DestinationPort(const std::string& name) const {
  std::lock_guard<std::mutex> lock(mutex_);
  auto it = values_.DestinationPorts.find(name);
  return it == values_.DestinationPorts.end() ? 0 : it->second;
}
std::string Configuration::Token() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return values_.Token;
}
void Configuration::SetToken(std::string token) {
  std::lock_guard<std::mutex> lock(mutex_);
  values_.Token = std::move(token);
}
bool Configuration::StartAmadeusOnDemand() const {
  std::lock_guard<std::mutex> lock(mutex_);
  return values_.StartAmadeusOnDemand;
}

base::Status Configuration::MarshalJSON(std::string* json, bool hide_token) const {
  using nlohmann::ordered_json;
  ConfigValues v = Snapshot();
  ordered_json ports = ordered_json::object();
  for (const auto& [name, port] : v.DestinationPorts) ports[name] = port;  // std::map: sorted by name
  ordered_json doc;
  doc["version"] = v.Version;
  doc["tcpPort"] = v.TcpPort;
  doc["httpsPort"] = v.HTTPSPort;
  doc["startAmadeusOnDemand"] = v.StartAmadeusOnDemand;
  doc["destinationPorts"] = ports;
  doc["token"] = hide_token ? std::string() : v.Token;
  std::shared_ptr<const CrsTransferSet> crs = CurrentCrsTransferSet();
  doc["crsTransferAgentId"] = crs ? crs->agent_id : 0;
  if (crs) {
    ordered_json list = ordered_json::array();
    for (const auto& d : crs->directories) {
      ordered_json item;
      item["type"] = d->Type;
      item["directory"] = d->Directory;
      item["state"] = d->State();
      list.push_back(item);
    }
    doc["crsTransferDirectories"] = list;
  } else {
    doc["crsTransferDirectories"] = nullptr;
  }
  // Bytes that are not UTF-8 become U+FFFD instead of failing the encoding.
  *json = base::EscapeHtmlCharacters(doc.dump(-1, ' ', false, ordered_json::error_handler_t::replace));
  return base::Status::Ok();
}

std::string CentralBaseUrl() { return "https://" + GetSettings().central_host; }

std::string Configuration::GetDefaultConfigUrl() const { return CentralBaseUrl() + "/halvane/config/0000.json"; }

std::string UpdateUrlFor(const std::string& version) {
  return CentralBaseUrl() + "/cdn/halvane-xt/update.php?version=" + version;
}

std::string Configuration::GetUpdateUrl() const { return UpdateUrlFor(GetVersion()); }

std::string Configuration::GetWebstartTokenUrl(const std::string& application, const std::string& token) const {
  return CentralBaseUrl() + "/webstart/v1/sso/" + net::PathSegmentEscape(application) + "/" +
         net::PathSegmentEscape(token);
}

void InitConfig(const std::string& version) { record_ = std::make_unique<Configuration>(version); }

Configuration& Config() { return *record_; }

}  // namespace halvane::config
