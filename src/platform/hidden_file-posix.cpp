#include "platform/hidden_file.h"

namespace platform {

helper::Status SetHidden(const std::string&) { return helper::Status::Ok(); }

}  // namespace platform
