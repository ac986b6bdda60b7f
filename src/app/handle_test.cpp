/*
 * Runs the transfer handler against two fake targets, one that succeeds and one that fails with
 * 401, and compares the status, the hand-overs and the log lines. The fixture puts a known token
 * into the configuration, so a recorded call "tok|a" proves that both the stored token and the
 * data arrived.
 */
#include "app/handle.h"

#include <gtest/gtest.h>

#include <mutex>
#include <vector>

#include "config/configuration.h"
#include "support/log_capture.h"
#include "support/test_services.h"

namespace halvane::app {
namespace {

// Records what it is handed and answers with `error`.
class FakeTarget : public targets::Interface {
 public:
  explicit FakeTarget(std::optional<targets::Error> error = std::nullopt) : error_(std::move(error)) {}
  std::optional<targets::Error> Handle(const std::string& token, const std::string& data) override {
    calls.push_back(token + "|" + data);
    return error_;
  }
  std::vector<std::string> calls;

 private:
  std::optional<targets::Error> error_;
};

// Registers the fakes under lower-case keys, as the handler looks them up. The map owns them.
class HandleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ts_.Configuration().SetToken("tok");
    auto iris = std::make_unique<FakeTarget>();
    auto ostra = std::make_unique<FakeTarget>(
        targets::Error{base::Status::Error(base::Code::kUnauthorized, "Unauthorized"), 401});
    // The raw pointers are taken before the moves empty the unique_ptrs; they stay valid as long
    // as `targets_` holds the fakes.
    iris_ = iris.get();
    ostra_ = ostra.get();
    targets_.emplace("irisplus", std::move(iris));
    targets_.emplace("ostra", std::move(ostra));
  }

  // Posts one form and returns the status; the empty body is checked here for every test that uses
  // it.
  int Handle(http::Pairs form) {
    http::Request request;
    request.method = "POST";
    request.path = "/handle";
    request.form = std::move(form);
    http::Response response;
    HandleTransfer(ts_.Services(), targets_, request, response);
    EXPECT_EQ(response.body, "");
    return response.status;
  }

  Targets targets_;
  FakeTarget* iris_ = nullptr;
  FakeTarget* ostra_ = nullptr;
  support::TestServices ts_;
  // Refers into `ts_`, which must therefore be declared first.
  support::LogCapture& log_ = ts_.Log();
};

TEST_F(HandleTest, MissingKeyIs400WithoutALine) {
  EXPECT_EQ(Handle({{"target", "irisplus"}}), 400);
  EXPECT_EQ(Handle({{"data", "x"}}), 400);
  EXPECT_TRUE(log_.Lines().empty());
  EXPECT_TRUE(iris_->calls.empty());
}

// Empty data is still data: the key is present, so the target is called with "" and the answer is
// 200.
TEST_F(HandleTest, TargetKeyInAnyCaseReachesTheTarget) {
  EXPECT_EQ(Handle({{"target", "IrisPlus"}, {"data", "a"}}), 200);
  EXPECT_EQ(Handle({{"target", "IRISPLUS"}, {"data", ""}}), 200);
  EXPECT_EQ(iris_->calls, (std::vector<std::string>{"tok|a", "tok|"}));
  EXPECT_EQ(log_.Lines(),
            (std::vector<std::string>{"[INFO] [HANDLE TRANSFER]  a ", "[INFO] [HANDLE TRANSFER]   "}));
}

// The target stands between the two data values, so neither the joining nor the choice of the
// first depends on their being neighbours.
TEST_F(HandleTest, AllDataValuesAreLoggedAndTheFirstIsHandedOver) {
  EXPECT_EQ(Handle({{"data", "body"}, {"target", "irisplus"}, {"data", "query"}}), 200);
  EXPECT_EQ(iris_->calls, std::vector<std::string>{"tok|body"});
  EXPECT_EQ(log_.Lines(), std::vector<std::string>{"[INFO] [HANDLE TRANSFER]  bodyquery "});
}

// The data is logged before the lookup, so the line exists although no target took it.
TEST_F(HandleTest, UnknownTargetIs404AfterTheInfoLine) {
  EXPECT_EQ(Handle({{"target", "galileo"}, {"data", "x"}}), 404);
  EXPECT_EQ(log_.Lines(), std::vector<std::string>{"[INFO] [HANDLE TRANSFER]  x "});
}

TEST_F(HandleTest, FailingTargetGivesItsCodeAndAWarning) {
  EXPECT_EQ(Handle({{"target", "ostra"}, {"data", "<xml/>"}}), 401);
  EXPECT_EQ(log_.Lines(),
            (std::vector<std::string>{"[INFO] [HANDLE TRANSFER]  <xml/> ", "[WARNING] Error: Unauthorized "}));
}

}  // namespace
}  // namespace halvane::app
