#include "platform/compare_paths.h"

#include <gtest/gtest.h>

namespace halvane::platform {
namespace {

TEST(ComparePathsTest, SanitizeStripsSeparatorsAtBothEndsOnly) {
  const struct {
    const char* in;
    const char* want;
  } kCases[] = {
      {"/srv/crs/out/", "srv/crs/out"},
      {"///srv//crs///", "srv//crs"},
      {"srv/crs", "srv/crs"},
      {"/", ""},
      {"", ""},
      {"C:\\CRS\\", "C:\\CRS\\"},  // a backslash is an ordinary character here
  };
  for (const auto& c : kCases) EXPECT_EQ(c.want, SanitizePathName(c.in)) << c.in;
}

TEST(ComparePathsTest, EqualityIgnoresOuterSeparatorsButNotCase) {
  const struct {
    const char* a;
    const char* b;
    bool want;
  } kCases[] = {
      {"/srv/crs/out", "/srv/crs/out/", true},  {"srv/crs/out", "/srv/crs/out/", true},
      {"/srv/crs/out", "/srv/CRS/out/", false}, {"/srv/crs/out", "/srv/crs//out", false},
      {"/srv/crs", "/srv/crs/out", false},
  };
  for (const auto& c : kCases) EXPECT_EQ(c.want, PathsEqual(c.a, c.b)) << c.a << " vs " << c.b;
}

}  // namespace
}  // namespace halvane::platform
