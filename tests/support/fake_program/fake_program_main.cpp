// The fake program that tests put in place of the programs the system runs:
// it records each call and then does what its orders file says.

#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "platform/user_dirs.h"
#include "support/fake_program_orders.h"

using namespace halvane;

int main(int argc, char** argv) {
  // A program found on PATH has a bare name in argv[0]: its own path comes
  // from the system.
  std::string self;
  if (!platform::ExecutablePath(&self).ok()) return 125;
  std::stringstream text;
  for (const std::string& path : support::FakeOrdersPaths(self, HALVANE_EXECUTABLE_SUFFIX)) {
    std::ifstream orders_file(path);
    if (!orders_file) continue;
    text << orders_file.rdbuf();
    break;
  }
  // Without orders (e.g. a copy made by the code under test) it records
  // nothing and succeeds.
  support::FakeOrders orders = support::ParseFakeOrders(text.str());

  if (!orders.calls.empty()) {
    std::string line;
    for (int i = 1; i < argc; ++i) line += "[" + std::string(argv[i]) + "]";
    std::ofstream(orders.calls, std::ios::app) << line << "\n";
  }
  const support::FakeActions& actions = orders.actions;
  if (actions.raise_signal != 0) std::raise(actions.raise_signal);
  std::this_thread::sleep_for(actions.sleep);
  if (!actions.wait_for.empty()) {
    std::filesystem::path wait_for(actions.wait_for);
    std::error_code ignored;
    while (!std::filesystem::exists(wait_for, ignored) &&
           std::filesystem::is_directory(wait_for.parent_path(), ignored)) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  if (!actions.write.empty()) std::ofstream(actions.write) << "";
  return orders.exit_code;
}
