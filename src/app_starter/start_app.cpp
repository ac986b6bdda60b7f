#include "app_starter/start_app.h"

#include "app_starter/amadeus/amadeus.h"
#include "app_starter/cosmo/cosmo.h"
#include "app_starter/galileo/galileo.h"

namespace halvane::app_starter {

AppStarter::AppStarter(const config::Services& services)
    : services_(services), bistro_(services), sabre_red_(services) {}

AppStarter::~AppStarter() {
  base::MutexLock lock(&mutex_);
  while (running_ != 0) ended_.Wait(&mutex_);
}

base::Status AppStarter::Run(const std::string& identifier, const std::string& token) {
  services_.log.Info({"[APP STARTER] incoming request:", identifier});
  if (identifier == "cosmo") return cosmo::Start(services_, identifier, token);
  if (identifier == "bistro") return bistro_.Start(identifier, token);
  if (identifier == "amadeus") return amadeus::Start(services_, true);
  if (identifier == "galileo") return galileo::Start(services_);
  if (identifier == "sabre-red") return sabre_red_.Start(identifier, token);
  return base::Status::Error(base::Code::kInvalidInput, "unknown application");
}

void AppStarter::HandleStartApp(const http::Request& request, http::Response& response) {
  std::optional<std::string> identifier = request.FormValue("identifier");
  std::optional<std::string> token = request.FormValue("token");
  if (!identifier || !token) {
    response.status = 401;
    return;
  }
  {
    base::MutexLock lock(&mutex_);
    ++running_;
  }
  // The starters log their own failures; the result has nobody to go to.
  base::Status posted = services_.blocking.Post([this, identifier = *identifier, token = *token] {
    static_cast<void>(Run(identifier, token));
    base::MutexLock lock(&mutex_);
    --running_;
    ended_.SignalAll();
  });
  if (!posted.ok()) {
    // The page is answered all the same: it never tells how the start went.
    services_.log.Problem(posted, {"[APP STARTER] unable to start", *identifier + ":", posted.text()});
    base::MutexLock lock(&mutex_);
    --running_;
    ended_.SignalAll();
  }
  response.SetHeader("Content-Type", "text/html; charset=utf-8");
  response.body = "<html><body>Anwendung gestartet</body></html>";
}

void AppStarter::HandleBistroVersion(const http::Request& request, http::Response& response) {
  bistro_.HandleVersion(request, response);
}

}  // namespace halvane::app_starter
