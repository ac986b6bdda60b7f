#pragma once

#include <chrono>
#include <functional>

#include <nlohmann/json.hpp>

#include "app/running_listeners.h"
#include "config/configuration.h"
#include "config/settings.h"
#include "crs_transfer/crs_transfer.h"
#include "hosts/local_host_names.h"
#include "http/request.h"
#include "log/log.h"
#include "telephony/telephony.h"
#include "update/self_update.h"
#include "websocket/hub.h"

namespace halvane::app {

// The components whose state the status page shows; they outlive it.
struct StatusSources {
  const config::Settings& settings;
  const config::Configuration& configuration;
  const log::Log& log;
  const RunningListeners& listeners;
  const hosts::LocalHostNames& hosts;
  const update::SelfUpdate& update;
  const telephony::Telephony& telephony;
  const crs_transfer::CrsTransfer& crs_transfer;
  const websocket::Hub& pages;
};

// "/status": what support needs to see of the program's state when a
// workstation reports a problem. The record is built from named fields of
// each component, never from whole settings, so no secret can reach it.
class StatusPage {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  explicit StatusPage(
      StatusSources sources, Clock now = [] { return std::chrono::system_clock::now(); });

  // The record at this moment; reads the hosts file.
  nlohmann::ordered_json Collect() const;

  // The record as JSON, or as a small HTML page when the request's Accept
  // header prefers "text/html".
  void Handle(const http::Request& request, http::Response& response) const;

 private:
  const StatusSources sources_;
  const Clock now_;
};

}  // namespace halvane::app
