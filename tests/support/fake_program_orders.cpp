/*
 * Turns a fake program's orders into text and back, and lists the files that may hold them. The
 * writer and the parser must use the same keys, because the parser skips an unknown one without an
 * error.
 */
#include "support/fake_program_orders.h"

#include <sstream>

namespace halvane::support {

std::vector<std::string> FakeOrdersPaths(const std::string& program, const std::string& suffix) {
  std::vector<std::string> paths = {program + ".fake"};
  // With ".exe", "/t/x.exe" gives "/t/x.exe.fake" and then "/t/x.fake"; a name that is nothing but
  // the suffix is not shortened.
  if (!suffix.empty() && program.size() > suffix.size() &&
      program.compare(program.size() - suffix.size(), suffix.size(), suffix) == 0) {
    paths.push_back(program.substr(0, program.size() - suffix.size()) + ".fake");
  }
  return paths;
}

std::string FormatFakeOrders(const FakeOrders& orders) {
  std::ostringstream out;
  out << "calls " << orders.calls << "\n"
      << "exit " << orders.exit_code << "\n"
      << "raise " << orders.actions.raise_signal << "\n"
      << "sleep " << orders.actions.sleep.count() << "\n";
  if (!orders.actions.wait_for.empty()) out << "wait-for " << orders.actions.wait_for << "\n";
  if (!orders.actions.write.empty()) out << "write " << orders.actions.write << "\n";
  return out.str();
}

FakeOrders ParseFakeOrders(const std::string& text) {
  FakeOrders orders;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) {
    // Splits at the first space only, so a path with spaces stays whole: "write /a b" gives "/a
    // b".
    size_t space = line.find(' ');
    if (space == std::string::npos) continue;
    std::string key = line.substr(0, space), value = line.substr(space + 1);
    if (key == "calls") orders.calls = value;
    // std::stoi throws when the value does not start with a number.
    if (key == "exit") orders.exit_code = std::stoi(value);
    if (key == "raise") orders.actions.raise_signal = std::stoi(value);
    if (key == "sleep") orders.actions.sleep = std::chrono::milliseconds(std::stoll(value));
    if (key == "wait-for") orders.actions.wait_for = value;
    if (key == "write") orders.actions.write = value;
  }
  return orders;
}

}  // namespace halvane::support
