#pragma once

#include <optional>
#include <string>

#include "base/status.h"

namespace halvane::targets {

// Why a transfer target did not take the data: the failure, and the HTTP
// status "/handle" answers with for it.
struct Error {
  base::Status status;
  int http_code = 0;
};

// A transfer target. Handle returns nothing on success.
class Interface {
 public:
  virtual ~Interface() = default;
  virtual std::optional<Error> Handle(const std::string& token, const std::string& data) = 0;
};

}  // namespace halvane::targets
