#pragma once

#include <optional>
#include <string>

#include "targets/error.h"

namespace halvane::targets {

// A transfer target. Handle returns nothing on success.
class Target {
 public:
  virtual ~Target() = default;
  virtual std::optional<Error> Handle(const std::string& token, const std::string& data) = 0;
};

}  // namespace halvane::targets
