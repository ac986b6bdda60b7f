#include "app_starter/start_app.h"

#include <filesystem>
#include <fstream>

#include "app_starter/test_fixture.h"

namespace halvane::app_starter {
namespace {

using support::FakeProgramCalls;
using support::WriteFakeProgram;

class StartAppTest : public StarterTest {
 protected:
  AppStarter& starter() {
    if (!starter_) starter_ = std::make_unique<AppStarter>(services());
    return *starter_;
  }

  std::unique_ptr<AppStarter> starter_;
};

http::Request FormRequest(http::Pairs form) {
  http::Request request;
  request.method = "POST";
  request.path = "/start-app";
  request.form = std::move(form);
  return request;
}

TEST_F(StartAppTest, WithoutIdentifierOrTokenAnswers401AndDoesNothing) {
  const http::Pairs cases[] = {
      {{"identifier", "cosmo"}},
      {{"token", "t"}},
      {},
      {{"Identifier", "galileo"}, {"Token", "t"}},
  };
  for (const http::Pairs& form : cases) {
    http::Response response;
    starter().HandleStartApp(FormRequest(form), response);
    EXPECT_EQ(response.status, 401);
    EXPECT_TRUE(response.body.empty());
    EXPECT_TRUE(response.headers.empty());
  }
  EXPECT_TRUE(log().empty());
}

TEST_F(StartAppTest, AnswersThePageBeforeTheStartEnds) {
  // Viewpoint runs until the test lets it end (or its directory is gone).
  WriteFakeProgram(bin("viewpoint"), 0,
                   "while [ ! -e '" + bin("release") + "' ] && [ -d '" + dir_.path() + "' ]; do sleep 0.05; done; "
                   "echo > '" + bin("ended") + "'");
  http::Response response;
  starter().HandleStartApp(FormRequest({{"identifier", "galileo"}, {"token", ""}, {"identifier", "cosmo"}}), response);
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body, "<html><body>Anwendung gestartet</body></html>");
  EXPECT_EQ(response.body.size(), 45u);
  EXPECT_EQ(response.headers, (http::Pairs{{"Content-Type", "text/html; charset=utf-8"}}));

  EXPECT_EQ(WaitForCalls(bin("viewpoint"), 1).size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(bin("ended")));
  std::ofstream(bin("release")) << "";
  for (int i = 0; i < 1000 && !std::filesystem::exists(bin("ended")); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  EXPECT_NE(log().find("[INFO] [APP STARTER] incoming request: galileo \n"), std::string::npos);
}

TEST_F(StartAppTest, RunDispatchesOnTheExactIdentifier) {
  for (const char* identifier : {"Cosmo", "unknown", "", "sabre_red"}) {
    EXPECT_EQ(starter().Run(identifier, "secret-token").text(), "unknown application") << identifier;
  }
  EXPECT_EQ(log().find("secret-token"), std::string::npos);
  EXPECT_NE(log().find("[INFO] [APP STARTER] incoming request: Cosmo \n"), std::string::npos);
  EXPECT_EQ(log().find("[WARNING]"), std::string::npos);
  EXPECT_TRUE(FakeProgramCalls(bin("xdg-open")).empty());

  WriteFakeProgram(bin("viewpoint"), 0);
  EXPECT_TRUE(starter().Run("galileo", "").ok());
  EXPECT_EQ(FakeProgramCalls(bin("viewpoint")).size(), 1u);
  WriteFakeProgram(bin("browser"), 0);
  EXPECT_TRUE(starter().Run("amadeus", "").ok());
  EXPECT_EQ(WaitForCalls(bin("browser"), 1),
            std::vector<std::string>{"[https://local.halvane.test:14999/amadeus-bridge?port=14999&open=true]"});
}

}  // namespace
}  // namespace halvane::app_starter
