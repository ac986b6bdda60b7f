#pragma once

#include <chrono>
#include <functional>
#include <memory>
#include <string>

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>

#include "log/log.h"
#include "server/activity.h"
#include "server/tls_context.h"

namespace halvane::server {

// Looks at the certificate in use at start and then once a day: each of its
// warnings (see CertificateWarnings) is a warning line and an error report.
class CertificateExpiry {
 public:
  using Clock = std::function<std::chrono::system_clock::time_point()>;

  static constexpr std::chrono::hours kInterval{24};

  // `io` must run until Stop has returned; `now` tells the date.
  CertificateExpiry(
      boost::asio::io_context& io, log::Log& log, std::shared_ptr<const TlsContextSlot> slot, std::string host,
      Clock now = [] { return std::chrono::system_clock::now(); });
  // Stops.
  ~CertificateExpiry();
  CertificateExpiry(const CertificateExpiry&) = delete;
  CertificateExpiry& operator=(const CertificateExpiry&) = delete;

  // Looks at the certificate now, in the caller's task, and every kInterval
  // from now on. Called once.
  void Start();

  // Ends the daily look and returns once it does not run any more.
  void Stop();

 private:
  void Check();
  void Schedule();
  void Close();

  log::Log& log_;
  const std::shared_ptr<const TlsContextSlot> slot_;
  const std::string host_;
  const Clock now_;
  Activity activity_;
  Activity::Entry scheduled_;
  boost::asio::strand<boost::asio::io_context::executor_type> strand_;
  boost::asio::steady_timer timer_;
  bool closed_ = false;  // on strand_
};

}  // namespace halvane::server
