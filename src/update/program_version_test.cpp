#include "update/program_version.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "support/pe_fixture.h"

namespace halvane::update {
namespace {

std::string ReadImage(const std::string& name) {
  std::ifstream in(support::PeFixture(name), std::ios::binary);
  std::stringstream content;
  content << in.rdbuf();
  return content.str();
}

TEST(ProgramVersionTest, ParsesDottedVersions) {
  struct Case {
    const char* text;
    bool ok;
    FileVersion version;
  } const kCases[] = {
      {"1.26", true, {{1, 26, 0, 0}}},
      {"4.1.0.12", true, {{4, 1, 0, 12}}},
      {"7", true, {{7, 0, 0, 0}}},
      {"", false, {}},
      {"1..2", false, {}},
      {"1.2.3.4.5", false, {}},
      {"1.26 ", false, {}},
      {"1.70000", false, {}},
  };
  for (const Case& c : kCases) {
    FileVersion version;
    EXPECT_EQ(c.ok, ParseVersion(c.text, &version)) << c.text;
    if (c.ok) {
      EXPECT_EQ(c.version, version) << c.text;
    }
  }
}

TEST(ProgramVersionTest, OrdersByEachPartInTurn) {
  EXPECT_LT((FileVersion{{1, 2, 3, 4}}), (FileVersion{{1, 26, 0, 0}}));
  EXPECT_LT((FileVersion{{1, 26, 0, 0}}), (FileVersion{{1, 26, 0, 1}}));
  EXPECT_LT((FileVersion{{1, 26, 65535, 65535}}), (FileVersion{{2, 0, 0, 0}}));
  EXPECT_EQ("65535.0.1.65535", (FileVersion{{65535, 0, 1, 65535}}).Text());
}

TEST(ProgramVersionTest, ReadsTheFileVersionOfAnImageInMemory) {
  for (const char* name : {"version_4_1_0_12-pe32", "version_4_1_0_12-pe64"}) {
    FileVersion version;
    ASSERT_TRUE(ImageVersion(ReadImage(name), &version).ok()) << name;
    EXPECT_EQ((FileVersion{{4, 1, 0, 12}}), version) << name;
  }
  for (std::string image : {ReadImage("no_version-pe64"), ReadImage("not_a_version_block-pe32"),
                            std::string("#!/bin/sh\necho halvane\n"), std::string()}) {
    FileVersion version;
    EXPECT_FALSE(ImageVersion(image, &version).ok()) << image.size();
  }
  // A damaged image fails instead of reading past its end.
  std::string cut = ReadImage("version_4_1_0_12-pe64");
  cut.resize(cut.size() / 2);
  FileVersion version;
  EXPECT_FALSE(ImageVersion(cut, &version).ok());
}

}  // namespace
}  // namespace halvane::update
