#pragma once

#include <optional>
#include <string>

namespace halvane::targets {

// Why a transfer target did not take the data: an HTTP status and a text.
struct Error {
  int Code = 0;
  std::string Text;
};

// A transfer target. Handle returns nothing on success.
class Interface {
 public:
  virtual ~Interface() = default;
  virtual std::optional<Error> Handle(const std::string& token, const std::string& data) = 0;
};

}  // namespace halvane::targets
