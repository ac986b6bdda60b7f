/*
 * Routes each text from the TCP intake to one of two targets by searching it for a name. The
 * targets come from maker functions, so tests can put their own in place of the real ones.
 */
#include "app/intake.h"

#include <algorithm>
#include <optional>

#include "base/ascii.h"
#include "targets/irisplus_client/irisplus_client.h"
#include "targets/ostra_client/ostra_client.h"

namespace halvane::app {

// The makers keep a reference to `services`, which must outlive them and every copy of them.
IntakeTargets DefaultIntakeTargets(const config::Services& services) {
  return IntakeTargets{[&services] {
                         return std::unique_ptr<targets::Interface>(
                             std::make_unique<irisplus_client::IrisPlusClient>(services));
                       },
                       [&services] {
                         return std::unique_ptr<targets::Interface>(
                             std::make_unique<ostra_client::OstraClient>(services));
                       }};
}

bool MentionsIrisPlus(std::string_view text) {
  constexpr std::string_view kName = "irisplus";
  // Only the text's side is lowered, so `kName` must stay in lower case.
  return std::search(text.begin(), text.end(), kName.begin(), kName.end(),
                     [](char a, char b) { return base::AsciiLower(a) == b; }) != text.end();
}

void HandOverDelivery(log::Log& log, const config::Configuration& configuration, const IntakeTargets& targets,
                      const std::string& text) {
  log.Info({text});
  std::optional<targets::Error> error;
  // The target is a temporary that is gone after its Handle call; only the returned error outlives
  // it. An empty text holds no name and goes to Ostra.
  if (MentionsIrisPlus(text)) {
    error = targets.irisplus()->Handle("", text);
  } else {
    error = targets.ostra()->Handle(configuration.Token(), text);
  }
  if (error) log.Warning({error->status.text()});
}

}  // namespace halvane::app
