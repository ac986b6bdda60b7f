/*
 * Checks the sequence of waits against a table, with a fresh backoff for each row. Waits draws as
 * many values as the row expects, so the growth, the cap and the repeats at the cap are compared
 * in one go.
 */
#include "telephony/reconnect_backoff.h"

#include <gtest/gtest.h>

#include <vector>

namespace halvane::telephony {
namespace {

using std::chrono::milliseconds;

std::vector<long> Waits(ReconnectBackoff& backoff, int n) {
  std::vector<long> got;
  for (int i = 0; i < n; ++i) got.push_back(static_cast<long>(backoff.Next().count()));
  return got;
}

TEST(ReconnectBackoff, DoublesUpToTheLongestWaitAndStartsOverOnReset) {
  struct Case {
    long first, longest;
    std::vector<long> want;
  };
  const Case kCases[] = {
      {1000, 60000, {1000, 2000, 4000, 8000, 16000, 32000, 60000, 60000}},
      {1000, 1000, {1000, 1000, 1000}},
      {3, 10, {3, 6, 10, 10}},
      {5, 2, {5, 5}},  // a longest wait below the first one keeps the first
  };
  for (const auto& c : kCases) {
    ReconnectBackoff backoff{milliseconds(c.first), milliseconds(c.longest)};
    EXPECT_EQ(c.want, Waits(backoff, static_cast<int>(c.want.size()))) << c.first << " " << c.longest;
    // Rows whose wait has grown prove the reset: after 3, 6, 10, 10 a further wait would be 10,
    // and only Reset makes it 3.
    backoff.Reset();
    EXPECT_EQ(c.first, backoff.Next().count()) << c.first << " " << c.longest;
  }
}

}  // namespace
}  // namespace halvane::telephony
