#pragma once

#include <optional>
#include <string>

#include "config/services.h"
#include "targets/target.h"

namespace halvane::irisplus_client {

// Hands booking data to IRIS.plus on this workstation. First the TCP port
// 13000; when that fails, data holding "<GATE2MX" goes through the central
// converter, and the result is sent as the query value "request" to the
// local web server: the configured "irisPlus" port, then 4747 (both HTTPS on
// the IRIS.plus host name), then 5322 (plain HTTP on localhost). The first
// attempt that gets an answer, of any status, ends the chain. Nothing is
// reported to the error-report service; failures are logged. Safe for
// concurrent calls, which share the program's outgoing client, services.http.
class IrisPlusClient : public targets::Interface {
 public:
  static constexpr int kCompatibilityPort = 13000;

  explicit IrisPlusClient(const config::Services& services, int compatibility_port = kCompatibilityPort);

  // The token is not used. 404 "Unable to connect to converter" or 404
  // "Unable to connect to IRIS.plus" when the data could not be delivered.
  std::optional<targets::Error> Handle(const std::string& token, const std::string& data) override;

 private:
  std::optional<targets::Error> CompatibilityHandle(const std::string& token, const std::string& data);

  const config::Services& services_;
  const int compatibility_port_;
};

}  // namespace halvane::irisplus_client
