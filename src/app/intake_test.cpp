/*
 * Checks which target a delivery reaches, with which token, and what is logged on the way. Fresh
 * targets are made for each delivery and vanish after it, so they write their calls to a list in
 * the fixture, which the tests read afterwards.
 */
#include "app/intake.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "support/test_services.h"

namespace halvane::app {
namespace {

// Records each hand-over: which target, with which token and data.
struct Call {
  std::string target, token, data;
  // Compares all three fields, so one EXPECT_EQ checks the target, the token and the data
  // together.
  bool operator==(const Call&) const = default;
};

class Recording : public targets::Interface {
 public:
  Recording(std::vector<Call>& calls, std::string name, std::optional<targets::Error> result)
      : calls_(calls), name_(std::move(name)), result_(std::move(result)) {}
  std::optional<targets::Error> Handle(const std::string& token, const std::string& data) override {
    calls_.push_back({name_, token, data});
    return result_;
  }

 private:
  std::vector<Call>& calls_;
  std::string name_;
  std::optional<targets::Error> result_;
};

class IntakeTest : public testing::Test {
 protected:
  // A token that is set lets the tests tell the two routes apart: Ostra must get it, IRIS.plus
  // must get "".
  IntakeTest() { ts_.Configuration().SetToken("sign-on"); }

  IntakeTargets Targets(std::optional<targets::Error> ostra_result = std::nullopt) {
    auto maker = [this](std::string name, std::optional<targets::Error> result) {
      // Holds copies of `name` and `result`, since the maker's arguments are gone when a delivery
      // calls it.
      return [this, name, result]() -> std::unique_ptr<targets::Interface> {
        return std::make_unique<Recording>(calls_, name, result);
      };
    };
    return IntakeTargets{maker("irisplus", std::nullopt), maker("ostra", ostra_result)};
  }

  support::TestServices ts_;
  std::vector<Call> calls_;
};

// "IRIS.plus" goes to Ostra: its dot breaks up the name searched for. So does the empty text.
TEST_F(IntakeTest, DeliveryGoesToTheTargetItNamesAndIsLogged) {
  struct Case {
    std::string data;
    Call want;
  } cases[] = {
      {"<x>irisplus</x>", {"irisplus", "", "<x>irisplus</x>"}},
      {"to IRISPLUS", {"irisplus", "", "to IRISPLUS"}},
      {"IrisPlus\tmixed", {"irisplus", "", "IrisPlus\tmixed"}},
      {"for IRIS.plus", {"ostra", "sign-on", "for IRIS.plus"}},
      {"", {"ostra", "sign-on", ""}},
  };
  for (const Case& c : cases) {
    HandOverDelivery(ts_.Log().Log(), ts_.Configuration(), Targets(), c.data);
    ASSERT_FALSE(calls_.empty()) << c.data;
    EXPECT_EQ(c.want, calls_.back()) << c.data;
    EXPECT_TRUE(ts_.Log().Has("[INFO] " + c.data + " ")) << c.data;
  }
  // The calls pile up over all cases, so equal counts show that each delivery reached exactly one
  // target.
  EXPECT_EQ(std::size(cases), calls_.size());
}

// The info line comes before the target's warning, and the 401 itself is not logged.
TEST_F(IntakeTest, TargetErrorIsLoggedWithItsText) {
  HandOverDelivery(ts_.Log().Log(), ts_.Configuration(),
                   Targets(targets::Error{base::Status::Error(base::Code::kUnauthorized, "Unauthorized"), 401}),
                   "<booking/>");
  EXPECT_EQ((std::vector<std::string>{"[INFO] <booking/> ", "[WARNING] Unauthorized "}), ts_.Log().Lines());
}

}  // namespace
}  // namespace halvane::app
