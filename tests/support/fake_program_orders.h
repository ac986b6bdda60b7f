#pragma once

#include <string>
#include <vector>

#include "support/fake_program.h"

namespace halvane::support {

// The orders a fake program finds beside itself, shared by the writer in the
// tests and the fake program.
struct FakeOrders {
  std::string calls;  // the file the calls are appended to
  int exit_code = 0;
  FakeActions actions;
};

// Where the fake program at `program` may find its orders, in this order:
// beside the name the test gave, which lacks the platform's suffix ("x" for
// "x.exe") unless the test gave it.
std::vector<std::string> FakeOrdersPaths(const std::string& program, const std::string& suffix);

// One "key value" line per field.
std::string FormatFakeOrders(const FakeOrders& orders);
// The orders in `text`; fields without a line keep their defaults.
FakeOrders ParseFakeOrders(const std::string& text);

}  // namespace halvane::support
