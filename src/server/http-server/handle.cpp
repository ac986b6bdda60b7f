#include "server/http-server/handle.h"

#include <algorithm>
#include <cctype>

#include "config/configuration.h"
#include "logger/log.h"

namespace http_server {

void handleTransferTo(const Targets& targets, const Request& request, Response& response) {
  std::optional<std::string> key = request.FormValue("target");
  std::optional<std::string> data = request.FormValue("data");
  if (!key || !data) {
    response.status = 400;
    return;
  }
  std::string all_data;
  for (const auto& [name, value] : request.form) {
    if (name == "data") all_data += value;
  }
  logger::Info({"[HANDLE TRANSFER] ", all_data});

  std::transform(key->begin(), key->end(), key->begin(), [](unsigned char c) { return std::tolower(c); });
  auto target = targets.find(*key);
  if (target == targets.end()) {
    response.status = 404;
    return;
  }
  std::optional<client::Error> error = target->second->Handle(config::Config().Token(), *data);
  if (error) {
    // The target reports what it reports itself; here it is only logged.
    response.status = error->Code;
    logger::Warning({"Error: " + error->Text});
  }
}

void HandleTransfer(const Request& request, Response& response) { handleTransferTo(Registry(), request, response); }

}  // namespace http_server
