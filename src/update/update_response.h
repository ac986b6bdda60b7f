#pragma once

#include <string>
#include <string_view>

#include "base/status.h"

namespace halvane::update {

// The update endpoint's answer. An empty UpdateBinary means no update.
struct UpdateResponse {
  std::string update_binary;  // full address of the new executable
};

// Reads the first JSON value of `body` as an UpdateResponse; whatever
// follows that value is ignored. Keys match without regard to ASCII letter
// case; the exact key "UpdateBinary" wins over other spellings, and other
// keys are ignored. A null value counts as missing. Fails with the JSON
// reader's text when the body is no JSON, and when the value is no object
// or UpdateBinary is no text.
base::Status ReadUpdateResponse(std::string_view body, UpdateResponse* response);

}  // namespace halvane::update
