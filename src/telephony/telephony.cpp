#include "telephony/telephony.h"

#include <optional>
#include <utility>

#include "telephony/webhook.h"

namespace halvane::telephony {

Telephony::Telephony(const config::Services& services, boost::asio::io_context& network,
                     MonitorOptions monitor_options)
    : services_(services),
      network_(network),
      monitor_options_(std::move(monitor_options)),
      monitor_state_(std::make_shared<telephony::MonitorState>()) {}

Telephony::~Telephony() { StopMonitor(); }

base::Status Telephony::StartLocked(const FritzboxConfig& config) {
  if (started_) return base::Status::Ok();
  const config::Services& services = services_;
  auto monitor = std::make_unique<PhoneMonitor>(
      network_, services_.blocking, services_.log, config.host + ":" + config.monitor_port,
      [&services, token = config.token](const std::string& text) { ForwardChunk(services, token, text); },
      monitor_options_, monitor_state_);
  base::Status status = monitor->Start();
  if (!status.ok()) {
    monitor_state_->Set({MonitorStatus::State::kNotStarted, std::nullopt, status.text()});
    services_.log.Warning({status.text()});
    return status;
  }
  monitor_ = std::move(monitor);
  {
    base::MutexLock lock(&client_mutex_);
    client_ = std::make_shared<const TelephonyClient>(services_.http, config);
  }
  services_.log.Info({"FritzBox phone monitor started: ", LoggableJson(config)});
  started_ = true;
  return base::Status::Ok();
}

void Telephony::HandleInitPhone(const http::Request& request, http::Response& response) {
  base::Status status = StartFromHttpRequest(request);
  if (!status.ok()) {
    response.status = 400;
    response.body = status.text();
  }
}

base::Status Telephony::StartFromHttpRequest(const http::Request& request) {
  if (started_) return base::Status::Ok();
  std::optional<std::string> token = request.FormValue("token");
  if (!token) return base::Status::Error(base::Code::kUnauthorized, "Missing api token.");

  base::MutexLock lock(&start_mutex_);
  if (started_) return base::Status::Ok();
  FritzboxConfig config;
  base::Status status = FetchFritzboxConfig(services_, *token, &config);
  if (!status.ok()) return status;
  return StartLocked(config);
}

base::Status Telephony::Start(const FritzboxConfig& config) {
  base::MutexLock lock(&start_mutex_);
  return StartLocked(config);
}

void Telephony::StopMonitor() {
  base::MutexLock lock(&start_mutex_);
  monitor_.reset();
}

std::shared_ptr<const TelephonyClient> Telephony::CurrentClient() const {
  base::MutexLock lock(&client_mutex_);
  return client_;
}

}  // namespace halvane::telephony
