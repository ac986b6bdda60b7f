#include "platform/registry.h"

namespace halvane::platform {

base::Status ReadMachineTexts(const std::string& /*key*/, std::map<std::string, std::string>* values) {
  values->clear();
  return base::Status::Ok();
}

}  // namespace halvane::platform
