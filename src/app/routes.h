#pragma once

#include "app/status_page.h"
#include "app/transfer.h"
#include "app_starter/start_app.h"
#include "config/services.h"
#include "crs_transfer/crs_transfer.h"
#include "server/http_server.h"
#include "telephony/telephony.h"

namespace halvane::app {

// The components that serve endpoints; they outlive the table.
struct Endpoints {
  const config::Services& services;
  app_starter::AppStarter& app_starter;
  telephony::Telephony& telephony;
  crs_transfer::CrsTransfer& crs_transfer;
  Transfer& transfer;
  const StatusPage& status_page;
};

// The endpoints, matched on the exact decoded path (letter case counts).
server::Routes Routes(const Endpoints& endpoints);

}  // namespace halvane::app
