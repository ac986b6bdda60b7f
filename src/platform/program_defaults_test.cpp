#include "platform/program_defaults.h"

#include <gtest/gtest.h>

#include <utility>

#include "platform/environment.h"

namespace halvane::platform {
namespace {

// Windows' are the programs' fixed installation places, byte for byte.
TEST(ProgramDefaultsTest, AreThePlatformsOwnPrograms) {
  using Programs = std::pair<std::string, std::string>;
  const Programs windows{R"(C:\Program Files\Internet Explorer\iexplore.exe)", R"(C:\fp\swdir\viewpoint.exe)"};
  const Programs posix{"xdg-open", "/opt/galileo/viewpoint"};
  EXPECT_EQ(PathSeparator() == '\\' ? windows : posix, Programs(DefaultBrowserProgram(), DefaultGalileoProgram()));
}

}  // namespace
}  // namespace halvane::platform
