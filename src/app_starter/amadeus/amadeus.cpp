#include "app_starter/amadeus/amadeus.h"

#include <thread>

#include "config/configuration.h"
#include "config/settings.h"
#include "log/log.h"
#include "platform/process.h"

namespace halvane::amadeus {

namespace {

void runBrowser(const std::string& browser, const std::string& address) {
  log::Info({"starting local amadeus bridge.. " + address});
  base::Status s = platform::RunProgram(browser, {address});
  if (!s.ok()) log::Warning({"[AMADEUS] Unable to start local Amadeus bridge", s.text()});
}

}  // namespace

std::string bridgeAddress(bool open) {
  std::string port = std::to_string(config::Config().HttpsPort());
  std::string address =
      "https://" + config::GetSettings().local_host + ":" + port + "/amadeus-bridge?port=" + port;
  if (open) address += "&open=true";
  return address;
}

base::Status Start(bool open) {
  std::thread(runBrowser, config::GetSettings().browser, bridgeAddress(open)).detach();
  return base::Status::Ok();
}

}  // namespace halvane::amadeus
