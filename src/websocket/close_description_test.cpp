#include "websocket/close_description.h"

#include <gtest/gtest.h>

namespace halvane::websocket {
namespace {

TEST(CloseDescriptionTest, TextsKeepTheirWords) {
  struct Case {
    uint16_t code;
    std::string reason, want;
  } const kCases[] = {
      {1000, "", "close 1000 (normal closure)"},
      {1006, "End of file", "close 1006 (abnormal closure): End of file"},
      {1009, "", "close 1009 (message too big)"},
      {0, "", "close 1005 (no status)"},
      {4001, "bye", "close 4001: bye"},
  };
  for (const Case& c : kCases) EXPECT_EQ(c.want, CloseDescription(c.code, c.reason)) << c.code;
}

}  // namespace
}  // namespace halvane::websocket
