#include "base/utc_time.h"

#include <gtest/gtest.h>

namespace halvane::base {
namespace {

TEST(UtcTimeTest, WritesIso8601ToTheSecond) {
  using namespace std::chrono;
  EXPECT_EQ("1970-01-01T00:00:00Z", FormatUtc(system_clock::time_point{}));
  sys_days day = 2027y / January / 5d;
  EXPECT_EQ("2027-01-05T23:59:07Z", FormatUtc(day + hours(23) + minutes(59) + seconds(7) + milliseconds(999)));
}

}  // namespace
}  // namespace halvane::base
