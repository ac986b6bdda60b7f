#include "platform/hidden_file.h"

namespace halvane::platform {

base::Status SetHidden(const std::string&) { return base::Status::Ok(); }

}  // namespace halvane::platform
