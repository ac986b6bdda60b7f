#pragma once

#include "base/blocking_pool.h"
#include "config/configuration.h"
#include "config/settings.h"
#include "log/log.h"
#include "net/http_client.h"
#include "report/error_report.h"

namespace halvane::config {

// What the features share. The App owns every piece, builds it before any
// feature and destroys it after the last one.
struct Services {
  const Settings& settings;
  Configuration& configuration;
  log::Log& log;
  report::Reporter& reporter;
  const net::HttpClient& http;
  // Where work that may block for long runs: hand-overs, program starts,
  // call-monitor chunks, error reports, opening the browser.
  base::BlockingPool& blocking;
};

}  // namespace halvane::config
