#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "base/mutex.h"
#include "base/shared_record.h"
#include "base/status.h"
#include "log/log.h"
#include "net/http_client.h"

namespace halvane::config {

// The values of the configuration record, in declaration order.
struct ConfigValues {
  std::string version;
  int32_t tcp_port = 15001;
  int32_t https_port = 14999;
  std::map<std::string, int32_t> destination_ports = {{"irisPlus", 13000}, {"shopHolidays", 12251}};
  std::string token;
  bool start_amadeus_on_demand = true;
};

// The CRS transfer part of the JSON form, as the component that watches the
// directories shows it; no directory list before the first set-up.
struct CrsTransferView {
  struct Directory {
    std::string type;
    std::string directory;
    std::string state;
  };
  int32_t agent_id = 0;
  std::optional<std::vector<Directory>> directories;
};

// The last load of the central document: when it was tried and, when it
// failed, why.
struct CentralLoad {
  std::optional<std::chrono::system_clock::time_point> at;  // none before the first load
  std::string error;                                        // empty when it loaded
};

// The process-wide configuration record. Every access takes the one lock, so
// readers always see a whole record.
class Configuration {
 public:
  // `central_host` names the central services; LoadDefaultConfig reads the
  // ini file at `ini_path`.
  Configuration(std::string version, std::string central_host, std::string ini_path);

  // A copy of all values at this moment.
  ConfigValues Snapshot() const;
  // Changes values under the lock; `change` must not call back into the record.
  void Update(const std::function<void(ConfigValues&)>& change);

  std::string GetVersion() const;
  int32_t TcpPort() const;
  int32_t HttpsPort() const;
  // The port of a destination; 0 when the name is unknown.
  int32_t DestinationPort(const std::string& name) const;
  std::string Token() const;
  void SetToken(std::string token);
  bool StartAmadeusOnDemand() const;

  // The compact JSON form, members in fixed order, "<", ">" and "&" escaped.
  // With `hide_token` the token is written as an empty text.
  base::Status ToJson(std::string* json, bool hide_token = false) const;

  // Completes the record from the central document and the ini file, then
  // writes the partner port files. Failures are logged and reported.
  void LoadDefaultConfig(const net::HttpClient& http, log::Log& log);
  CentralLoad LastCentralLoad() const { return central_load_.Get(); }

  // Addresses of the central services (always HTTPS).
  std::string CentralBaseUrl() const;
  std::string GetDefaultConfigUrl() const;
  // The update check address for this version, inserted unchanged.
  std::string UpdateUrlFor(const std::string& version) const;
  std::string GetUpdateUrl() const;
  std::string GetWebstartTokenUrl(const std::string& application, const std::string& token) const;

  // Where ToJson takes the CRS transfer part from; null (the default)
  // shows none. Called outside the record's lock.
  void SetCrsTransferSource(std::function<CrsTransferView()> source);

 private:
  const std::string central_host_;
  const std::string ini_path_;
  mutable base::Mutex mutex_;
  ConfigValues values_ GUARDED_BY(mutex_);
  std::function<CrsTransferView()> crs_transfer_source_ GUARDED_BY(mutex_);
  base::SharedRecord<CentralLoad> central_load_;
};

}  // namespace halvane::config
