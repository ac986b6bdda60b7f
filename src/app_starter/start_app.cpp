#include "app_starter/start_app.h"

#include <thread>

#include "app_starter/amadeus/amadeus.h"
#include "app_starter/bistro/bistro.h"
#include "app_starter/cosmo/cosmo.h"
#include "app_starter/galileo/galileo.h"
#include "app_starter/sabre_red/sabre_red.h"
#include "log/log.h"

namespace halvane::app_starter {

base::Status Run(const std::string& identifier, const std::string& token) {
  log::Info({"[APP STARTER] incoming request:", identifier});
  if (identifier == "cosmo") return cosmo::Start(identifier, token);
  if (identifier == "bistro") return bistro::Start(identifier, token);
  if (identifier == "amadeus") return amadeus::Start(true);
  if (identifier == "galileo") return galileo::Start();
  if (identifier == "sabre-red") return sabre_red::Start(identifier, token);
  return base::Status::Error(base::Code::kAppStarter, "unknown application");
}

void HandleStartApp(const http::Request& request, http::Response& response) {
  std::optional<std::string> identifier = request.FormValue("identifier");
  std::optional<std::string> token = request.FormValue("token");
  if (!identifier || !token) {
    response.status = 401;
    return;
  }
  // The starters log their own failures; the result has nobody to go to.
  std::thread([identifier = *identifier, token = *token] { (void)Run(identifier, token); }).detach();
  response.SetHeader("Content-Type", "text/html; charset=utf-8");
  response.body = "<html><body>Anwendung gestartet</body></html>";
}

}  // namespace halvane::app_starter
