/*
 * Answers a form request by passing its data to a named target, and turns each way this can fail
 * into a status code.
 */
#include "app/handle.h"

#include "base/ascii.h"

namespace halvane::app {

void HandleTransfer(const config::Services& services, const Targets& targets, const http::Request& request,
                    http::Response& response) {
  std::optional<std::string> key = request.FormValue("target");
  std::optional<std::string> data = request.FormValue("data");
  if (!key || !data) {
    response.status = 400;
    return;
  }
  std::string all_data;
  // Joined in form order for the log; the target gets only the first value, taken above.
  for (const auto& [name, value] : request.form) {
    if (name == "data") all_data += value;
  }
  services.log.Info({"[HANDLE TRANSFER] ", all_data});

  *key = base::AsciiLowered(*key);
  // The keys of `targets` must be lower case, or the lowered name would never find them.
  auto target = targets.find(*key);
  if (target == targets.end()) {
    response.status = 404;
    return;
  }
  std::optional<targets::Error> error = target->second->Handle(services.configuration.Token(), *data);
  if (error) {
    // The target reports what it reports itself; here it is only logged.
    response.status = error->http_code;
    services.log.Warning({"Error: " + error->status.text()});
  }
}

}  // namespace halvane::app
