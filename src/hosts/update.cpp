#include "hosts/update.h"

#include <utility>

#include "base/status.h"
#include "hosts/hosts_file.h"
#include "platform/file_io.h"
#include "platform/file_replace.h"
#include "platform/hosts_location.h"

namespace halvane::hosts {

namespace {

constexpr char kLoopback[] = "127.0.0.1";

std::string Joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) out += out.empty() ? name : ", " + name;
  return out;
}

}  // namespace

HostTable LocalHostTable(const config::Settings& settings) {
  return {{settings.local_host, kLoopback}, {settings.irisplus_host, kLoopback}};
}

LocalHostNames::LocalHostNames(const config::Services& services)
    : log_(services.log), table_(LocalHostTable(services.settings)) {}

void LocalHostNames::Update() {
  std::string path = platform::HostsFilePath();
  std::string content;
  base::Status read = platform::ReadFile(path, &content);
  if (!read.ok()) {
    log_.Warning({"Updating hosts file failed: ", read.text()});
    return;
  }
  HostsFile file = HostsFile::Parse(content);

  std::vector<std::string> added;
  for (const auto& [name, address] : table_) {
    if (file.Has(address, name)) continue;
    base::Status status = file.Add(address, name);
    if (!status.ok()) {
      log_.Warning({"Cannot add entry to hosts file: ", status.text()});
      return;
    }
    added.push_back(name);
  }
  if (added.empty()) return;

  base::Status written = platform::WriteFileAtomically(path, file.Format());
  if (!written.ok()) {
    log_.Warning({"Cannot write entry to hosts file: ", written.text()});
    return;
  }
  log_.Info({Joined(added) + " added to hosts file"});
}

}  // namespace halvane::hosts
