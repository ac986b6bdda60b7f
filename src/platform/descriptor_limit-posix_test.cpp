/*
 * Lowers the test process's real soft limit to 64, then checks that raising restores it to the
 * hard limit, which stays in force afterwards.
 */
#include "platform/descriptor_limit.h"

#include <sys/resource.h>

#include <gtest/gtest.h>

namespace halvane::platform {
namespace {

TEST(DescriptorLimit, RaisesTheSoftLimitToTheHardLimit) {
  rlimit limit{};
  ASSERT_EQ(0, getrlimit(RLIMIT_NOFILE, &limit));
  if (limit.rlim_max < 128) GTEST_SKIP() << "hard limit too low to lower the soft one";
  rlimit lowered{64, limit.rlim_max};
  ASSERT_EQ(0, setrlimit(RLIMIT_NOFILE, &lowered));
  EXPECT_EQ(64u, DescriptorLimit());

  ASSERT_TRUE(RaiseDescriptorLimit().ok());
  // An unlimited hard limit also exceeds 1 << 20, so the cap is expected.
  size_t want = limit.rlim_max > (rlim_t{1} << 20) ? size_t{1} << 20 : static_cast<size_t>(limit.rlim_max);
  EXPECT_EQ(want, DescriptorLimit());
  EXPECT_TRUE(RaiseDescriptorLimit().ok()) << "already raised";
}

}  // namespace
}  // namespace halvane::platform
