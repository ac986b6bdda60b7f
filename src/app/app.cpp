#include "app/app.h"

#include <memory>
#include <thread>

#include "app/listeners.h"
#include "app/routes.h"
#include "app/transfer.h"
#include "app_starter/amadeus/amadeus.h"
#include "config/config_sources.h"
#include "config/configuration.h"
#include "platform/descriptor_limit.h"
#include "platform/environment.h"
#include "report/home_dir.h"

namespace halvane::app {

App::App(config::Settings settings, const std::vector<base::Status>& settings_problems, platform::Tray& tray)
    : settings_(std::move(settings)),
      http_(settings_.ca_file),
      reporter_(&http_, blocking_, settings_.error_dsn),
      log_(&reporter_),
      configuration_(HALVANE_VERSION, settings_.central_host,
                     platform::JoinPath(report::HomeDir(reporter_), "halvane.ini")),
      network_work_(boost::asio::make_work_guard(network_)),
      services_{settings_, configuration_, log_, reporter_, http_, blocking_},
      transfer_(services_, network_),
      hosts_(services_),
      self_update_(services_),
      app_starter_(services_),
      systray_(services_, tray, HALVANE_VERSION, platform::ExitProcess),
      telephony_(services_, network_),
      crs_transfer_(services_),
      status_page_({settings_, configuration_, log_, listeners_, hosts_, self_update_, telephony_, crs_transfer_,
                    transfer_.BrowserHub()}),
      router_(std::make_shared<server::HttpServer>(Routes({services_, app_starter_, telephony_, crs_transfer_,
                                                           transfer_, status_page_}),
                                                   BrowserOrigins(settings_, configuration_))) {
  // The network thread only moves bytes through TLS; whatever may block runs
  // on the pool. With nothing to do it sleeps until work comes.
  network_thread_ = std::thread([this] { network_.run(); });

  transfer_.ServeUpgrades(*router_);

  log_.Open(platform::JoinPath(report::HomeDir(reporter_), "halvane.log"));
  for (const base::Status& problem : settings_problems) {
    if (!problem.ok()) log_.Warning({problem.text()});
  }
}

App::~App() {
  // The listeners run on network_: they stop while it still runs.
  if (started_.valid()) started_.wait();
  certificate_ = {};
  https_.reset();
  listeners_.Publish(nullptr, nullptr, nullptr);
  intake_.reset();
  network_work_.reset();
  network_.stop();
  network_thread_.join();
  // Nothing runs the hub's strand now: a broadcast of a request still under
  // way is taken on its own thread instead of waiting for it.
  transfer_.BrowserHub().Stop();
}

void App::Run(const Options& options) {
  // Before any listener: connections beyond the caps wait to be accepted, and
  // the descriptors of outgoing requests, files and the log must not run out.
  base::Status limit_status = platform::RaiseDescriptorLimit();
  if (!limit_status.ok()) log_.Warning({limit_status.text()});

  hosts_.Update();
  if (!options.disable_update_check) {
    // The check's outcome is logged and reported by itself; nobody waits for it.
    base::Status posted = blocking_.Post([this] { static_cast<void>(self_update_.CheckForUpdate()); });
    if (!posted.ok()) log_.Problem(posted, {"[UPDATE] ", posted.text()});
  }

  // The endpoint start-up: the configuration is completed first, which may
  // take long, then the listeners open.
  auto started = std::make_shared<std::promise<void>>();
  started_ = started->get_future();
  auto start = [this, started] {
    configuration_.LoadDefaultConfig(http_, log_);
    intake_ = StartIntake(services_, network_);
    std::shared_ptr<server::TlsContextSlot> tls = LoadTls(services_);
    https_ = StartHttps(services_, network_, router_, tls);
    if (https_ != nullptr) certificate_ = StartCertificateCare(services_, network_, tls);
    listeners_.Publish(https_.get(), intake_.get(), tls);
    started->set_value();
  };
  base::Status posted = blocking_.Post(start);
  if (!posted.ok()) {
    // Without the listeners the program serves nothing: they open here, and the tray waits for them.
    log_.Problem(posted, {posted.text()});
    start();
  }

  systray_.Run();
}

}  // namespace halvane::app
