#include "app/app.h"

#include <algorithm>
#include <thread>

#include "app/listeners.h"
#include "app/registry.h"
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
      transfer_(services_, network_) {
  unsigned threads = std::clamp(std::thread::hardware_concurrency(), 2u, 8u);
  for (unsigned i = 0; i < threads; ++i) network_threads_.emplace_back([this] { network_.run(); });
  report::Install(&reporter_);
  log::Install(&log_);
  config::InstallSettings(settings_);
  config::Install(&configuration_);
  net::SetExtraCaFile(settings_.ca_file);

  hosts::Init({settings_.local_host, settings_.irisplus_host});
  Init(services_, transfer_);
  transfer_.ServeUpgrades(Handler());

  log_.Open(platform::JoinPath(report::HomeDir(), "halvane.log"));
  if (!settings_status.ok()) log_.Warning({settings_status.text()});
}

App::~App() {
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

  std::thread([this] { Start(http_, log_, transfer_.IntakeTargets()); }).detach();

  systray::Run(tray_, HALVANE_VERSION, platform::ExitProcess);
}

}  // namespace halvane::app
