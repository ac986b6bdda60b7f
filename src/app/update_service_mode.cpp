#include "app/update_service_mode.h"

#include "base/blocking_pool.h"
#include "config/configuration.h"
#include "config/services.h"
#include "log/log.h"
#include "net/curl_http_client.h"
#include "platform/environment.h"
#include "platform/service.h"
#include "report/error_report.h"
#include "update/self_update.h"
#include "update/update_service.h"

namespace halvane::app {

base::Status RunUpdateService(const config::Settings& settings,
                              const std::vector<base::Status>& settings_problems) {
  return platform::RunService(kUpdateServiceName, [&](platform::ServiceStop& stop) {
    base::BlockingPool blocking;  // first: the reporter delivers on it
    net::CurlHttpClient http(settings.ca_file);
    report::Reporter reporter(&http, blocking, settings.error_dsn);
    log::Log log(&reporter);
    std::string folder;
    base::Status located = platform::MachineDataDir(&folder);
    if (located.ok()) {
      log.Open(platform::JoinPath(folder, "halvane-update.log"));
    } else {
      reporter.CaptureError(located);
    }
    for (const base::Status& problem : settings_problems) {
      if (!problem.ok()) log.Warning({problem.text()});
    }
    // The service keeps no ports and no user's settings: its configuration
    // has only the version and the central host the update address needs.
    config::Configuration configuration(HALVANE_VERSION, settings.central_host,
                                        platform::JoinPath(folder, "halvane.ini"));
    const config::Services services{settings, configuration, log, reporter, http, blocking};
    update::SelfUpdate update(services, update::Updater::kMachineService);
    log.Info({"update service started, version", HALVANE_VERSION});
    update::RunUpdateChecks(update, stop);
    log.Info({"update service stopped"});
  });
}

}  // namespace halvane::app
