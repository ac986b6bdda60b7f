#include "app_starter/galileo/galileo.h"

#include "app_starter/test_starter_world.h"

namespace halvane::galileo {
namespace {

using GalileoTest = app_starter::StarterTest;
using support::FakeProgramCalls;
using support::WriteFakeProgram;

TEST_F(GalileoTest, RunsViewpointWithoutArgumentsAndReportsItsFailure) {
  WriteFakeProgram(Bin("viewpoint"), 0);
  EXPECT_TRUE(Start(Services()).ok());
  // One empty entry means one call without arguments; no call at all would give an empty list.
  EXPECT_EQ(FakeProgramCalls(Bin("viewpoint")), std::vector<std::string>{""});

  WriteFakeProgram(Bin("viewpoint"), 1);
  base::Status s = Start(Services());
  EXPECT_EQ(s.text(), "exit status 1");
  EXPECT_NE(LogText().find("[WARNING] [GALILEO] unable to execute exit status 1 \n"), std::string::npos);
  // A program that exists but fails must not lead to the installation page.
  EXPECT_TRUE(FakeProgramCalls(Bin("xdg-open")).empty());
}

}  // namespace
}  // namespace halvane::galileo
