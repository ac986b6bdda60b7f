#include "app/app.h"

#include <algorithm>
#include <memory>
#include <thread>

#include "app/listeners.h"
#include "app/registry.h"
#include "app/routes.h"
#include "config/config_sources.h"
#include "config/configuration.h"
#include "hosts/update.h"
#include "platform/descriptor_limit.h"
#include "platform/environment.h"
#include "report/home_dir.h"
#include "systray/systray.h"
#include "update/self_update.h"

namespace halvane::app {

App::App(config::Settings settings, const base::Status& settings_status, platform::Tray& tray)
    : tray_(tray),
      settings_(std::move(settings)),
      http_(settings_.ca_file),
      reporter_(&http_, settings_.error_dsn),
      log_(&reporter_),
      configuration_(HALVANE_VERSION, settings_.central_host, platform::JoinPath(report::HomeDir(), "halvane.ini")),
      network_work_(boost::asio::make_work_guard(network_)),
      services_{settings_, configuration_, log_, reporter_, http_, blocking_},
      router_(std::make_shared<server::HttpServer>(Routes(), BrowserOrigins(settings_, configuration_))) {
  unsigned threads = std::clamp(std::thread::hardware_concurrency(), 2u, 8u);
  for (unsigned i = 0; i < threads; ++i) network_threads_.emplace_back([this] { network_.run(); });
  report::Install(&reporter_);
  log::Install(&log_);
  config::InstallSettings(settings_);
  config::Install(&configuration_);
  net::SetExtraCaFile(settings_.ca_file);

  hosts::Init({settings_.local_host, settings_.irisplus_host});
  InitTransfer(*router_);

  log_.Open(platform::JoinPath(report::HomeDir(), "halvane.log"));
  if (!settings_status.ok()) log_.Warning({settings_status.text()});
}

App::~App() {
  // The listeners run on network_: they stop while it still runs.
  if (started_.valid()) started_.wait();
  https_.reset();
  intake_.reset();
  network_work_.reset();
  network_.stop();
  for (std::thread& thread : network_threads_) thread.join();
  config::Install(nullptr);
  log::Install(nullptr);
  report::Install(nullptr);
}

void App::Run(const Options& options) {
  // Before any listener: the HTTPS connection cap is taken from this limit.
  base::Status limit_status = platform::RaiseDescriptorLimit();
  if (!limit_status.ok()) log_.Warning({limit_status.text()});

  hosts::UpdateHostsFile();
  if (!options.disable_update_check) {
    // The check's outcome is logged and reported by itself; nobody waits for it.
    std::thread([] { static_cast<void>(update::checkForUpdate()); }).detach();
  }

  // The endpoint start-up: the configuration is completed first, which may
  // take long, then the listeners open.
  auto started = std::make_shared<std::promise<void>>();
  started_ = started->get_future();
  blocking_.Post([this, started] {
    configuration_.LoadDefaultConfig(http_, log_);
    intake_ = StartIntake(services_, network_);
    https_ = StartHttps(services_, network_, router_);
    started->set_value();
  });

  systray::Run(tray_, HALVANE_VERSION, platform::ExitProcess);
}

}  // namespace halvane::app
