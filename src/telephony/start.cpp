#include "telephony/start.h"

#include <atomic>
#include <mutex>
#include <optional>
#include <string>

#include "log/log.h"
#include "telephony/monitor.h"

namespace halvane::telephony {

namespace {

// Held for a whole start attempt: a request that overlaps a running start
// waits for it and then finds the started flag set.
std::mutex start_mutex_;
std::atomic<bool> started_{false};  // set once, after client_ is published

// The running call monitor; the started flag is never cleared, so a later
// start never replaces it.
std::unique_ptr<phoneMonitor> monitor_;  // GUARDED_BY(start_mutex_)

std::mutex client_mutex_;
std::shared_ptr<const telephonyClient> client_;  // GUARDED_BY(client_mutex_); written once

// REQUIRES: start_mutex_ is held.
base::Status startLocked(const fritzboxConfig& config) {
  if (started_) return base::Status::Ok();
  base::Status status = Monitor(config.token, config.Host, config.MonitorPort, &monitor_);
  if (!status.ok()) {
    log::Warning({status.text()});
    return status;
  }
  {
    std::lock_guard<std::mutex> lock(client_mutex_);
    client_ = InitClient(config);
  }
  log::Info({"FritzBox phone monitor started: ", loggableJSON(config)});
  started_ = true;
  return base::Status::Ok();
}

}  // namespace

void HandleInitPhone(const http::Request& request, http::Response& response) {
  base::Status status = StartFromHttpRequest(request);
  if (!status.ok()) {
    response.status = 400;
    response.body = status.text();
  }
}

base::Status StartFromHttpRequest(const http::Request& request) {
  if (started_) return base::Status::Ok();
  std::optional<std::string> token = request.FormValue("token");
  if (!token) return base::Status::Error(base::Code::kRequest, "Missing api token.");

  std::lock_guard<std::mutex> lock(start_mutex_);
  if (started_) return base::Status::Ok();
  fritzboxConfig config;
  base::Status status = getFritzBoxConfig(*token, &config);
  if (!status.ok()) return status;
  return startLocked(config);
}

base::Status Start(const fritzboxConfig& config) {
  std::lock_guard<std::mutex> lock(start_mutex_);
  return startLocked(config);
}

void StopMonitor() {
  std::lock_guard<std::mutex> lock(start_mutex_);
  monitor_.reset();
}

std::shared_ptr<const telephonyClient> CurrentClient() {
  std::lock_guard<std::mutex> lock(client_mutex_);
  return client_;
}

}  // namespace halvane::telephony
