#pragma once

#include <atomic>
#include <boost/asio/io_context.hpp>
#include <memory>
#include <string>

#include "base/mutex.h"
#include "base/status.h"
#include "config/services.h"
#include "http/request.h"
#include "telephony/client.h"
#include "telephony/monitor.h"

namespace halvane::telephony {

// The telephony of the process, owned by the App: starts once with the
// settings of the central services, then keeps the call monitor connected
// (on the network context) and dials through the TR-064 client.
class Telephony {
 public:
  Telephony(const config::Services& services, boost::asio::io_context& network,
            MonitorOptions monitor_options = {});
  // Stops the call monitor and waits for its webhook exchanges.
  ~Telephony();
  Telephony(const Telephony&) = delete;
  Telephony& operator=(const Telephony&) = delete;

  // "/init-phone": 200 with an empty body when the telephony runs (also when
  // it already did), else 400 with the error's text.
  void HandleInitPhone(const http::Request& request, http::Response& response);

  // "/call": reads "number" with the payload reader; 400 with the reader's
  // error or "Missing number", else 200 once Call has returned, whatever it did.
  void HandleCall(const http::Request& request, http::Response& response);

  // Starts the telephony once with the request's "token" form value: fetches
  // the settings, then runs Start. Once started, does nothing. Starts never
  // overlap, so one process never opens two call monitors.
  // Fails with "Missing api token." or the error of a step.
  base::Status StartFromHttpRequest(const http::Request& request);

  // Connects the call monitor and publishes the TR-064 client, then marks the
  // telephony started. A failed attempt changes nothing and may be repeated.
  base::Status Start(const FritzboxConfig& config);

  // Stops the call monitor, for an orderly shutdown. The telephony stays
  // started: later requests still change nothing, dialling still works.
  void StopMonitor();

  // What the call monitor is doing; not started, with the error of the
  // last failed start, until a start succeeds.
  MonitorStatus MonitorNow() const { return monitor_state_->Get(); }

  // The TR-064 client of the successful start; null before it.
  std::shared_ptr<const TelephonyClient> CurrentClient() const;

  // Asks the FRITZ!Box to dial the number through the current client. Logs
  // why when it cannot; never fails to the caller.
  void Call(const std::string& number);

 private:
  base::Status StartLocked(const FritzboxConfig& config) REQUIRES(start_mutex_);

  const config::Services& services_;
  boost::asio::io_context& network_;
  const MonitorOptions monitor_options_;
  // Shared with the monitor's handlers, which may outlive this.
  const std::shared_ptr<telephony::MonitorState> monitor_state_;

  // Held for a whole start attempt: a request that overlaps a running start
  // waits for it and then finds the started flag set.
  base::Mutex start_mutex_;
  std::atomic<bool> started_{false};  // set once, after client_ is published
  // The running call monitor; the started flag is never cleared, so a later
  // start never replaces it.
  std::unique_ptr<PhoneMonitor> monitor_ GUARDED_BY(start_mutex_);

  mutable base::Mutex client_mutex_;
  std::shared_ptr<const TelephonyClient> client_ GUARDED_BY(client_mutex_);  // written once
};

}  // namespace halvane::telephony
