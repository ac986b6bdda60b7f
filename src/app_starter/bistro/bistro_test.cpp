#include "app_starter/bistro/bistro.h"

#include <filesystem>

#include "app_starter/bistro/structured_error.h"
#include "app_starter/test_starter_world.h"
#include "support/pe_fixture.h"

namespace halvane::bistro {
namespace {

using support::FakeProgramCalls;
using support::WriteFakeProgram;

class BistroTest : public app_starter::StarterTest {
 protected:
  // Made on first use, so a test can set up its surroundings first, and then kept for the rest of
  // that test.
  Bistro& Starter() {
    if (!bistro_) bistro_ = std::make_unique<Bistro>(Services());
    return *bistro_;
  }

  std::unique_ptr<Bistro> bistro_;
};

TEST_F(BistroTest, VersionQueryAnswersTheFileVersionOrTheFailedStep) {
  std::string program_files = dir_.File("Program Files");
  std::filesystem::create_directories(program_files + "/BistroPortal");
  support::ScopedEnv env("PROGRAMFILES", program_files);
  struct Case {
    std::string fixture;
    std::string body;
  };
  // The second case fills two of the 16-bit parts completely, which would expose a sign or mask
  // error.
  const Case cases[] = {
      // The product version is not looked at.
      {"version_4_1_0_12_product_7-pe32", R"({"version":"4.1.0.12"})"},
      {"version_65535_0_1_65535-pe32", R"({"version":"65535.0.1.65535"})"},
      // A resource of the version type that holds no fixed file information.
      {"not_a_version_block-pe32", "[BPortal Version] VerQueryValueRoot failed"},
  };
  for (const Case& c : cases) {
    // Each case replaces the program at the same path, so the query has to read the file anew each
    // time.
    ASSERT_TRUE(support::CopyPeFixture(c.fixture, program_files + "/BistroPortal/BPortal.exe")) << c.fixture;
    http::Response response;
    Starter().HandleVersion(http::Request(), response);
    EXPECT_EQ(response.status, 200);
    // Cuts an error text at the NUL before its identifier. A JSON body has no NUL, so find returns
    // npos and the whole body is compared.
    EXPECT_EQ(response.body.substr(0, response.body.find('\0')), c.body);
    EXPECT_TRUE(response.headers.empty());
  }
}

TEST_F(BistroTest, MissingProgramAnswersTheErrorWithAFreshIdentifier) {
  support::ScopedEnv env("PROGRAMFILES", dir_.File("nothing"));
  const std::string text = "[BPortal Version] GetFileVersionInfoSize failed";
  http::Response first, second;
  // Both queries use one object and so one counter; two objects would each start at the same
  // number and give equal bodies.
  Bistro bistro(Services());
  bistro.HandleVersion(http::Request(), first);
  bistro.HandleVersion(http::Request(), second);
  for (const http::Response* r : {&first, &second}) {
    EXPECT_EQ(r->status, 200);
    // The 18 extra bytes are a NUL, 16 identifier characters and a closing NUL.
    ASSERT_EQ(r->body.size(), text.size() + 18);
    EXPECT_EQ(r->body.substr(0, text.size()), text);
    EXPECT_EQ(r->body[text.size()], '\0');
    EXPECT_EQ(r->body.back(), '\0');
    for (size_t i = text.size() + 1; i < r->body.size() - 1; ++i) {
      // A nibble plus 1 lies between 0x01 and 0x10, so it is neither NUL nor printable.
      EXPECT_TRUE(r->body[i] > 0 && r->body[i] < 0x20) << i;
    }
  }
  EXPECT_NE(first.body, second.body);
}

TEST(StructuredErrorTest, IdentifierCountsUpAcrossThreads) {
  StructuredErrors errors;
  std::string a = errors.Make("x");
  std::vector<std::string> seen(8);
  std::vector<std::thread> threads;
  // The vector has its full size before the threads start, so each thread writes to its own
  // element and no reference moves.
  for (std::string& s : seen) threads.emplace_back([&s, &errors] { s = errors.Make("x"); });
  for (std::thread& t : threads) t.join();
  std::string b = errors.Make("x");
  EXPECT_LT(a, b);  // most significant first, so later numbers sort after
  std::sort(seen.begin(), seen.end());
  // Sorting puts equal texts side by side, so unique finds any number that was handed out twice.
  EXPECT_EQ(std::unique(seen.begin(), seen.end()), seen.end());
  for (const std::string& s : seen) {
    // The first call takes number 1, the threads share 2 to 9, and the last call takes 10.
    EXPECT_LT(a, s);
    EXPECT_LT(s, b);
  }
}

}  // namespace
}  // namespace halvane::bistro
