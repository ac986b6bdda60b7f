#include <filesystem>

#include "app_starter/sabre_red/test_sabre_red_sites.h"
#include "platform/process.h"

namespace halvane::sabre_red {
namespace {

// A downloaded starter put in place keeps the owner's right to execute it.
TEST_F(SabreRedTest, StarterPutInPlaceIsRunnable) {
  installer_.SetAnswer(200, "#!/bin/sh\nexit 0\n");
  std::string downloaded;
  ASSERT_TRUE(Install(Services(), names_, starter_, &downloaded).ok());
  ASSERT_TRUE(PutInPlace(downloaded, starter_).ok());
  EXPECT_TRUE(platform::RunProgram(starter_, {}).ok());
}

}  // namespace
}  // namespace halvane::sabre_red
