#pragma once

#include <string>
#include <utility>

namespace halvane::base {

// The error value that travels back to callers. An ok Status carries nothing;
// an error has a kind (what failed: "io", "http", "json", ...) and a text.
class [[nodiscard]] Status {
 public:
  Status() = default;
  static Status Ok() { return Status(); }
  static Status Error(std::string kind, std::string text) {
    Status s;
    s.ok_ = false;
    s.kind_ = std::move(kind);
    s.text_ = std::move(text);
    return s;
  }

  bool ok() const { return ok_; }
  const std::string& kind() const { return kind_; }
  const std::string& text() const { return text_; }

 private:
  bool ok_ = true;
  std::string kind_;
  std::string text_;
};

}  // namespace halvane::base
