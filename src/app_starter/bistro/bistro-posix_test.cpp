#include <memory>

#include "app_starter/bistro/bistro.h"
#include "app_starter/test_starter_world.h"

namespace halvane::bistro {
namespace {

using support::FakeProgramCalls;
using support::WriteFakeProgram;

// Opening an address through a default handler found on PATH is how POSIX
// desktops do it; Windows hands it to the shell, which a test cannot watch.
class BistroPosixTest : public app_starter::StarterTest {
 protected:
  Bistro& Starter() {
    if (!bistro_) bistro_ = std::make_unique<Bistro>(Services());
    return *bistro_;
  }

  std::unique_ptr<Bistro> bistro_;
};

TEST_F(BistroPosixTest, HandsTheStartAddressOverAndLogsItWithoutTheHash) {
  struct Case {
    BistroParams params;
    std::string opened;
    std::string logged;
  };
  const Case cases[] = {
      {{"A1", "x9"}, "[bistroportal://webstart|A1|x9]", "[INFO] bistroportal://webstart|A1| \n"},
      {{"", ""}, "[bistroportal://webstart||]", "[INFO] bistroportal://webstart|| \n"},
  };
  for (const Case& c : cases) {
    EXPECT_TRUE(Starter().OpenStartAddress(c.params).ok());
    EXPECT_EQ(FakeProgramCalls(Bin("xdg-open")).back(), c.opened);
    EXPECT_NE(LogText().find(c.logged), std::string::npos) << c.logged;
  }
  EXPECT_EQ(LogText().find("x9"), std::string::npos);

  WriteFakeProgram(Bin("xdg-open"), 5);
  EXPECT_EQ(Starter().OpenStartAddress({"A1", "x9"}).text(), "exit status 5");
  EXPECT_NE(LogText().find("[WARNING] unable to start bistro: exit status 5 \n"), std::string::npos);
}

}  // namespace
}  // namespace halvane::bistro
