#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>

#include "base/status.h"

namespace halvane::config {

// The values of the configuration record, in declaration order.
struct ConfigValues {
  std::string Version;
  int32_t TcpPort = 15001;
  int32_t HTTPSPort = 14999;
  std::map<std::string, int32_t> DestinationPorts = {{"irisPlus", 13000}, {"shopHolidays", 12251}};
  std::string Token;
  bool StartAmadeusOnDemand = true;
};

// The process-wide configuration record. Every access takes the one lock, so
// readers always see a whole record.
class Configuration {
 public:
  explicit Configuration(std::string version);

  // A copy of all values at this moment.
  ConfigValues Snapshot() const;
  // Changes values under the lock; `change` must not call back into the record.
  void Update(const std::function<void(ConfigValues&)>& change);

  std::string GetVersion() const;
  int32_t TcpPort() const;
  int32_t HTTPSPort() const;
  // The port of a destination; 0 when the name is unknown.
  int32_t DestinationPort(const std::string& name) const;
  std::string Token() const;
  void SetToken(std::string token);
  bool StartAmadeusOnDemand() const;

  // The compact JSON form, members in fixed order, "<", ">" and "&" escaped.
  // With `hide_token` the token is written as an empty text.
  base::Status MarshalJSON(std::string* json, bool hide_token = false) const;

  // Completes the record from the central document and the ini file, then
  // writes the partner port files.
  void LoadDefaultConfig();

  // Addresses of the central services (always HTTPS).
  std::string GetDefaultConfigUrl() const;
  std::string GetUpdateUrl() const;
  std::string GetWebstartTokenUrl(const std::string& application, const std::string& token) const;

 private:
  mutable std::mutex mutex_;
  ConfigValues values_;  // GUARDED_BY(mutex_)
};

// Creates the process-wide record with the built-in values. Called once at start.
void InitConfig(const std::string& version);

// The process-wide record; InitConfig must have run.
Configuration& Config();

// The base address of the central services: "https://" and the central service host.
std::string CentralBaseUrl();

// The update check address for this version, inserted unchanged.
std::string UpdateUrlFor(const std::string& version);

}  // namespace halvane::config
