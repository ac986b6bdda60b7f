#include "config/configuration.h"

#include <nlohmann/json.hpp>

#include <memory>

#include "base/json_escape.h"
#include "config/settings.h"
#include "net/http_client.h"

namespace halvane::config {

Configuration::Configuration(std::string version, std::string central_host, std::string ini_path)
    : central_host_(std::move(central_host)), ini_path_(std::move(ini_path)) {
  values_.version = std::move(version);
}

ConfigValues Configuration::Snapshot() const {
  base::MutexLock lock(&mutex_);
  return values_;
}

void Configuration::Update(const std::function<void(ConfigValues&)>& change) {
  base::MutexLock lock(&mutex_);
  change(values_);
}

std::string Configuration::GetVersion() const {
  base::MutexLock lock(&mutex_);
  return values_.version;
}
int32_t Configuration::TcpPort() const {
  base::MutexLock lock(&mutex_);
  return values_.tcp_port;
}
int32_t Configuration::HttpsPort() const {
  base::MutexLock lock(&mutex_);
  return values_.https_port;
}
int32_t Configuration::DestinationPort(const std::string& name) const {
  base::MutexLock lock(&mutex_);
  auto it = values_.destination_ports.find(name);
  return it == values_.destination_ports.end() ? 0 : it->second;
}
std::string Configuration::Token() const {
  base::MutexLock lock(&mutex_);
  return values_.token;
}
void Configuration::SetToken(std::string token) {
  base::MutexLock lock(&mutex_);
  values_.token = std::move(token);
}
bool Configuration::StartAmadeusOnDemand() const {
  base::MutexLock lock(&mutex_);
  return values_.start_amadeus_on_demand;
}

base::Status Configuration::ToJson(std::string* json, bool hide_token) const {
  using nlohmann::ordered_json;
  ConfigValues v = Snapshot();
  ordered_json ports = ordered_json::object();
  for (const auto& [name, port] : v.destination_ports) ports[name] = port;  // std::map: sorted by name
  ordered_json doc;
  doc["version"] = v.version;
  doc["tcpPort"] = v.tcp_port;
  doc["httpsPort"] = v.https_port;
  doc["startAmadeusOnDemand"] = v.start_amadeus_on_demand;
  doc["destinationPorts"] = ports;
  doc["token"] = hide_token ? std::string() : v.token;
  std::function<CrsTransferView()> source;
  {
    base::MutexLock lock(&mutex_);
    source = crs_transfer_source_;
  }
  CrsTransferView crs = source ? source() : CrsTransferView();
  doc["crsTransferAgentId"] = crs.agent_id;
  if (crs.directories) {
    ordered_json list = ordered_json::array();
    for (const auto& d : *crs.directories) {
      ordered_json item;
      item["type"] = d.type;
      item["directory"] = d.directory;
      item["state"] = d.state;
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

void Configuration::SetCrsTransferSource(std::function<CrsTransferView()> source) {
  base::MutexLock lock(&mutex_);
  crs_transfer_source_ = std::move(source);
}

std::string Configuration::CentralBaseUrl() const { return "https://" + central_host_; }

std::string Configuration::GetDefaultConfigUrl() const { return CentralBaseUrl() + "/halvane/config/0000.json"; }

std::string Configuration::UpdateUrlFor(const std::string& version) const {
  return CentralBaseUrl() + "/cdn/halvane-xt/update.php?version=" + version;
}

std::string Configuration::GetUpdateUrl() const { return UpdateUrlFor(GetVersion()); }

std::string Configuration::GetWebstartTokenUrl(const std::string& application, const std::string& token) const {
  // Each part is escaped on its own, so a "/" inside the token becomes %2F and cannot start a
  // further path segment.
  return CentralBaseUrl() + "/webstart/v1/sso/" + net::PathSegmentEscape(application) + "/" +
         net::PathSegmentEscape(token);
}

}  // namespace halvane::config
