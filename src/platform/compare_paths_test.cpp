#include "platform/compare_paths.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/environment.h"

namespace halvane::platform {
namespace {

// The cases are written with "/" as the platform's separator and "\\" as the
// other one; on Windows the two swap places.
std::string Native(std::string path) {
  const char other = PathSeparator() == '/' ? '\\' : '/';
  for (char& c : path) {
    if (c == '/') {
      c = PathSeparator();
    } else if (c == '\\') {
      c = other;
    }
  }
  return path;
}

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
      {"C:\\CRS\\", "C:\\CRS\\"},  // the other separator is an ordinary character
  };
  for (const auto& c : kCases) EXPECT_EQ(Native(c.want), SanitizePathName(Native(c.in))) << c.in;
}

TEST(ComparePathsTest, EqualityIgnoresOuterSeparatorsButNotCase) {
  const struct {
    const char* a;
    const char* b;
    bool want;
  } kCases[] = {
      {"/srv/crs/out", "/srv/crs/out/", true},  {"srv/crs/out", "/srv/crs/out/", true},
      {"/srv/crs/out", "/srv/CRS/out/", false}, {"/srv/crs/out", "/srv/crs//out", false},
      {"/srv/crs", "/srv/crs/out", false},      {"/srv/crs/out", "/srv\\crs/out", false},
  };
  for (const auto& c : kCases) EXPECT_EQ(c.want, PathsEqual(Native(c.a), Native(c.b))) << c.a << " vs " << c.b;
}

}  // namespace
}  // namespace halvane::platform
