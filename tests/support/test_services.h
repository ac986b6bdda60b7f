#pragma once

#include <filesystem>
#include <string>
#include <utility>

#include "base/blocking_pool.h"
#include "config/configuration.h"
#include "config/services.h"
#include "config/settings.h"
#include "net/curl_http_client.h"
#include "net/http_client.h"
#include "report/error_report.h"
#include "support/log_capture.h"

namespace halvane::support {

// What the App gives every feature, for a test: the given settings, a record
// of version "1.26" whose ini file is `ini_path`, a captured log, error
// reports to `settings.error_dsn` (none when empty), an outgoing client that
// trusts `settings.ca_file` too, and a blocking pool.
class TestServices {
 public:
  explicit TestServices(config::Settings settings = {}, std::string ini_path = "")
      : TestServices(nullptr, std::move(settings), std::move(ini_path)) {}
  // The same, with every outgoing exchange (error reports too) going to `http`,
  // a fake peer that outlives this.
  explicit TestServices(const net::HttpClient& http, config::Settings settings = {})
      : TestServices(&http, std::move(settings), "") {}
  // The pool's tasks end before the log and the reporter they use go; the
  // reporter keeps a task, so its deliveries end first.
  ~TestServices() {
    reporter_.Stop();
    blocking_.Stop();
  }
  TestServices(const TestServices&) = delete;
  TestServices& operator=(const TestServices&) = delete;

  const config::Services& Services() const { return services_; }
  config::Configuration& Configuration() { return configuration_; }
  LogCapture& Log() { return log_; }
  const net::HttpClient& Http() const { return http_; }

 private:
  TestServices(const net::HttpClient* http, config::Settings settings, std::string ini_path)
      : settings_(std::move(settings)),
        curl_(settings_.ca_file),
        http_(http != nullptr ? *http : curl_),
        reporter_(&http_, blocking_, settings_.error_dsn),
        configuration_("1.26", settings_.central_host, std::move(ini_path)),
        services_{settings_, configuration_, log_.Log(), reporter_, http_, blocking_} {}

  const config::Settings settings_;
  base::BlockingPool blocking_;  // first: the reporter delivers on it
  const net::CurlHttpClient curl_;
  const net::HttpClient& http_;
  report::Reporter reporter_;
  LogCapture log_;
  config::Configuration configuration_;
  const config::Services services_;
};

}  // namespace halvane::support
