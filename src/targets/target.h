#pragma once

#include <optional>
#include <string>

#include "targets/error.h"

namespace halvane::targets {

// A transfer target. Handle returns nothing on success.
class Interface {
 public:
  virtual ~Interface() = default;
  virtual std::optional<Error> Handle(const std::string& token, const std::string& data) = 0;
};

}  // namespace halvane::targets
