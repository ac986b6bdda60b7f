#pragma once

#include <future>
#include <memory>
#include <thread>
#include <vector>

#include <boost/asio/executor_work_guard.hpp>
#include <boost/asio/io_context.hpp>

#include "app/command_line.h"
#include "app/listeners.h"
#include "app/running_listeners.h"
#include "app/status_page.h"
#include "app/transfer.h"
#include "app_starter/start_app.h"
#include "base/blocking_pool.h"
#include "config/configuration.h"
#include "config/services.h"
#include "config/settings.h"
#include "crs_transfer/crs_transfer.h"
#include "hosts/local_host_names.h"
#include "log/log.h"
#include "net/curl_http_client.h"
#include "platform/tray.h"
#include "report/error_report.h"
#include "server/http_server.h"
#include "server/https_server.h"
#include "server/tcp_server.h"
#include "systray/systray.h"
#include "telephony/telephony.h"
#include "update/self_update.h"

namespace halvane::app {

// The program: owns every component, built in start order and destroyed in
// the reverse order. `main` parses the command line, builds one App and runs it.
class App {
 public:
  // `settings_problems` are the outcomes of reading the settings' sources;
  // each failure becomes a warning line once the log is open.
  App(config::Settings settings, const std::vector<base::Status>& settings_problems, platform::Tray& tray);
  ~App();
  App(const App&) = delete;
  App& operator=(const App&) = delete;

  // Starts the listeners and runs the tray until its close entry ends the
  // process.
  void Run(const Options& options);

 private:
  // Stops the reporter's deliveries and then the pool when destroyed.
  struct PoolStop {
    report::Reporter& reporter;
    base::BlockingPool& pool;
    ~PoolStop() {
      reporter.Stop();
      pool.Stop();
    }
  };

  const config::Settings settings_;
  // The two executors: network work runs on `network_`'s threads, work that
  // may block for long on `blocking_`. The pool comes first, since the
  // reporter delivers on it.
  base::BlockingPool blocking_;
  net::CurlHttpClient http_;
  report::Reporter reporter_;
  log::Log log_;
  config::Configuration configuration_;
  // The pool's tasks end here, once the components have gone and before the
  // log, the reporter and the configuration that they use go; the reporter
  // keeps a task, so its deliveries end first.
  PoolStop blocking_stop_{reporter_, blocking_};
  // One thread runs it: a workstation's load is a handful of connections,
  // and one thread serves them without handing work from thread to thread.
  boost::asio::io_context network_{1};
  boost::asio::executor_work_guard<boost::asio::io_context::executor_type> network_work_;
  std::thread network_thread_;
  const config::Services services_;
  // Components, in start order.
  Transfer transfer_;
  hosts::LocalHostNames hosts_;
  update::SelfUpdate self_update_;
  app_starter::AppStarter app_starter_;
  systray::Systray systray_;
  telephony::Telephony telephony_;
  crs_transfer::CrsTransfer crs_transfer_;
  // What the start task has opened, for the status page.
  RunningListeners listeners_;
  const StatusPage status_page_;
  std::shared_ptr<server::HttpServer> router_;
  // Made by the start task, whose end `started_` tells.
  std::unique_ptr<server::TcpServer> intake_;
  std::unique_ptr<server::HttpsServer> https_;
  CertificateCare certificate_;
  std::future<void> started_;
};

}  // namespace halvane::app
