#include "app_starter/start_app.h"

#include <filesystem>
#include <fstream>
#include <system_error>

#include "app_starter/test_starter_world.h"

namespace halvane::app_starter {
namespace {

using support::FakeProgramCalls;
using support::WriteFakeProgram;

class StartAppTest : public StarterTest {
 protected:
  // Built on first use from the current services. A Rebuild() after that would leave the starter
  // referring to the earlier ones.
  AppStarter& Starter() {
    if (!starter_) starter_ = std::make_unique<AppStarter>(Services());
    return *starter_;
  }

  // A member of the derived class is destroyed before those of the base, so the starter goes
  // before the services it refers to.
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
  // The row with "Identifier" and "Token" also gets 401, since form keys have to match exactly.
  for (const http::Pairs& form : cases) {
    http::Response response;
    Starter().HandleStartApp(FormRequest(form), response);
    EXPECT_EQ(response.status, 401);
    EXPECT_TRUE(response.body.empty());
    EXPECT_TRUE(response.headers.empty());
  }
  EXPECT_TRUE(LogText().empty());
}

TEST_F(StartAppTest, AnswersThePageBeforeTheStartEnds) {
  // Viewpoint runs until the test lets it end (or its directory is gone).
  WriteFakeProgram(Bin("viewpoint"), 0, {.wait_for = Bin("release"), .write = Bin("ended")});
  http::Response response;
  Starter().HandleStartApp(FormRequest({{"identifier", "galileo"}, {"token", ""}, {"identifier", "cosmo"}}),
                           response);
  EXPECT_EQ(response.status, 200);
  EXPECT_EQ(response.body, "<html><body>Anwendung gestartet</body></html>");
  EXPECT_EQ(response.body.size(), 45u);
  EXPECT_EQ(response.headers, (http::Pairs{{"Content-Type", "text/html; charset=utf-8"}}));

  EXPECT_EQ(WaitForCalls(Bin("viewpoint"), 1).size(), 1u);
  EXPECT_FALSE(std::filesystem::exists(Bin("ended")));
  std::ofstream(Bin("release")) << "";
  EXPECT_TRUE(support::WaitUntil([this] { return std::filesystem::exists(Bin("ended")); }));
  EXPECT_NE(LogText().find("[INFO] [APP STARTER] incoming request: galileo \n"), std::string::npos);
}

TEST_F(StartAppTest, RunDispatchesOnTheExactIdentifier) {
  // "sabre_red" has an underscore where the known identifier has a hyphen.
  for (const char* identifier : {"Cosmo", "unknown", "", "sabre_red"}) {
    EXPECT_EQ(Starter().Run(identifier, "secret-token").text(), "unknown application") << identifier;
  }
  EXPECT_EQ(LogText().find("secret-token"), std::string::npos);
  EXPECT_NE(LogText().find("[INFO] [APP STARTER] incoming request: Cosmo \n"), std::string::npos);
  EXPECT_EQ(LogText().find("[WARNING]"), std::string::npos);
  EXPECT_TRUE(FakeProgramCalls(Bin("xdg-open")).empty());

  WriteFakeProgram(Bin("viewpoint"), 0);
  EXPECT_TRUE(Starter().Run("galileo", "").ok());
  EXPECT_EQ(FakeProgramCalls(Bin("viewpoint")).size(), 1u);
  WriteFakeProgram(Bin("browser"), 0);
  EXPECT_TRUE(Starter().Run("amadeus", "").ok());
  EXPECT_EQ(WaitForCalls(Bin("browser"), 1),
            std::vector<std::string>{"[https://local.halvane.test:14999/amadeus-bridge?port=14999&open=true]"});
}

TEST_F(StartAppTest, StartThePoolRefusesIsLoggedAndThePageStillAnswered) {
  base::BlockingPool no_threads({4, 8, std::chrono::seconds(30), [](std::function<void()>) -> std::thread {
                                   throw std::system_error(
                                       std::make_error_code(std::errc::resource_unavailable_try_again));
                                 }});
  const config::Services& s = Services();
  config::Services refusing{s.settings, s.configuration, s.log, s.reporter, s.http, no_threads};
  WriteFakeProgram(Bin("browser"), 0);
  {
    AppStarter starter(refusing);
    http::Response response;
    starter.HandleStartApp(FormRequest({{"identifier", "galileo"}, {"token", ""}}), response);
    EXPECT_EQ(response.status, 200);
    EXPECT_EQ(response.body, "<html><body>Anwendung gestartet</body></html>");
    EXPECT_FALSE(starter.Run("amadeus", "").ok());
  }  // returns: the refused start is not waited for
  EXPECT_NE(LogText().find(
                "[WARNING] [APP STARTER] unable to start galileo: blocking pool: cannot start a thread: "),
            std::string::npos)
      << LogText();
  EXPECT_NE(LogText().find(
                "[WARNING] [AMADEUS] Unable to start local Amadeus bridge blocking pool: cannot start a "
                "thread: "),
            std::string::npos)
      << LogText();
  EXPECT_TRUE(FakeProgramCalls(Bin("browser")).empty());
}

}  // namespace
}  // namespace halvane::app_starter
