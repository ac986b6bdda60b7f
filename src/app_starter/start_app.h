#pragma once

#include <cstddef>
#include <string>

#include "app_starter/bistro/bistro.h"
#include "app_starter/sabre_red/sabre_red.h"
#include "base/mutex.h"
#include "base/status.h"
#include "config/services.h"
#include "http/request.h"

namespace halvane::app_starter {

// Starts the reservation programs on request: serves "/start-app" and
// "/bistro/version". Starts run on the blocking pool; the destructor waits
// for the ones still running.
class AppStarter {
 public:
  explicit AppStarter(const config::Services& services);
  ~AppStarter();
  AppStarter(const AppStarter&) = delete;
  AppStarter& operator=(const AppStarter&) = delete;

  // Starts the program named by `identifier` ("cosmo", "bistro", "amadeus",
  // "galileo", "sabre-red", compared exactly) and returns its starter's
  // result; any other identifier gives the error "unknown application". Logs
  // the identifier, never the token.
  base::Status Run(const std::string& identifier, const std::string& token);

  // "/start-app": with the form keys "identifier" and "token" answers the
  // fixed HTML page at once and runs the start on the blocking pool; without
  // either key answers 401 with an empty body and starts nothing.
  void HandleStartApp(const http::Request& request, http::Response& response);

  // "/bistro/version", see bistro::Bistro::HandleVersion.
  void HandleBistroVersion(const http::Request& request, http::Response& response);

 private:
  const config::Services& services_;
  bistro::Bistro bistro_;
  sabre_red::SabreRed sabre_red_;
  base::Mutex mutex_;
  base::CondVar ended_;
  size_t running_ GUARDED_BY(mutex_) = 0;
};

}  // namespace halvane::app_starter
