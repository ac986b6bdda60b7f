#include "app/registry.h"

#include <thread>
#include <utility>

#include "targets/amadeus_client/amadeus_client.h"
#include "targets/irisplus_client/irisplus_client.h"
#include "targets/ostra_client/ostra_client.h"
#include "targets/shopholidays_client/shopholidays_client.h"
#include "server/http_server.h"
#include "websocket/client.h"
#include "websocket/hub.h"

namespace halvane::app {
namespace {

struct Transfer {
  std::unique_ptr<websocket::Hub> hub;
  amadeus_client::AmadeusClient* amadeus = nullptr;  // owned by `targets`
  Targets targets;
};

Transfer* makeTransfer(amadeus_client::Starter start_amadeus) {
  auto* t = new Transfer;
  t->hub = websocket::NewHub();
  auto amadeus = std::make_unique<amadeus_client::AmadeusClient>(*t->hub, std::move(start_amadeus));
  t->amadeus = amadeus.get();
  // One line per target: key, instance.
  t->targets.emplace("ostra", ostra_client::New());
  t->targets.emplace("shopholidays", shopholidays_client::New());
  t->targets.emplace("irisplus", irisplus_client::New());
  t->targets.emplace("amadeus", std::move(amadeus));
  std::thread([hub = t->hub.get()] { hub->Run(); }).detach();
  return t;
}

// Made on first use and kept until the process ends: the hub task never ends.
Transfer& transfer(amadeus_client::Starter start_amadeus = nullptr) {
  static Transfer* t = makeTransfer(std::move(start_amadeus));
  return *t;
}

}  // namespace

void InitTransfer(server::HttpServer& server, amadeus_client::Starter start_amadeus) {
  transfer(std::move(start_amadeus));
  websocket::Hub& hub = BrowserHub();
  server.SetUpgradeHandler([&hub](server::TlsStream&& stream, server::UpgradeRequest&& request) {
    websocket::ServeWs(hub, std::move(stream), std::move(request));
  });
}

const Targets& Registry() { return transfer().targets; }

websocket::Hub& BrowserHub() { return *transfer().hub; }

amadeus_client::AmadeusClient& AmadeusTarget() { return *transfer().amadeus; }

}  // namespace halvane::app
