#include "app_starter/amadeus/amadeus.h"

#include "platform/process.h"

namespace halvane::amadeus {

std::string BridgeAddress(const config::Services& services, bool open) {
  std::string port = std::to_string(services.configuration.HttpsPort());
  std::string address = "https://" + services.settings.local_host + ":" + port + "/amadeus-bridge?port=" + port;
  if (open) address += "&open=true";
  return address;
}

base::Status Start(const config::Services& services, bool open) {
  // The browser may run for as long as the user keeps it open.
  base::Status posted = services.blocking.Post(
      [&log = services.log, browser = services.settings.browser, address = BridgeAddress(services, open)] {
        log.Info({"starting local amadeus bridge.. " + address});
        base::Status s = platform::RunProgram(browser, {address});
        if (!s.ok()) log.Warning({"[AMADEUS] Unable to start local Amadeus bridge", s.text()});
      });
  if (!posted.ok()) services.log.Warning({"[AMADEUS] Unable to start local Amadeus bridge", posted.text()});
  return posted;
}

}  // namespace halvane::amadeus
