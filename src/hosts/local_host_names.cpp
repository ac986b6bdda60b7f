#include "hosts/local_host_names.h"

#include <utility>

#include "base/status.h"
#include "hosts/hosts_file.h"
#include "platform/file_io.h"
#include "platform/file_replace.h"
#include "platform/hosts_location.h"

namespace halvane::hosts {

namespace {

constexpr char kLoopback[] = "127.0.0.1";

}  // namespace

std::string JoinNames(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) out += out.empty() ? name : ", " + name;
  return out;
}

HostTable LocalHostTable(const config::Settings& settings) {
  return {{settings.local_host, kLoopback}, {settings.irisplus_host, kLoopback}};
}

LocalHostNames::LocalHostNames(const config::Services& services)
    : log_(services.log), table_(LocalHostTable(services.settings)) {}

void LocalHostNames::Warn(const std::string& what, const base::Status& status) {
  log_.Warning({what, status.text()});
  update_problem_.Set(what + status.text());
}

void LocalHostNames::Update() {
  update_problem_.Set("");
  std::string path = platform::HostsFilePath();
  std::string content;
  base::Status read = platform::ReadFile(path, &content);
  if (!read.ok()) {
    Warn("Updating hosts file failed: ", read);
    return;
  }
  HostsFile file = HostsFile::Parse(content);

  std::vector<std::string> added;
  for (const auto& [name, address] : table_) {
    if (file.Has(address, name)) continue;
    base::Status status = file.Add(address, name);
    if (!status.ok()) {
      Warn("Cannot add entry to hosts file: ", status);
      return;
    }
    added.push_back(name);
  }
  if (added.empty()) return;

  base::Status written = platform::WriteFileAtomically(path, file.Format());
  if (!written.ok()) {
    Warn("Cannot write entry to hosts file: ", written);
    return;
  }
  log_.Info({JoinNames(added) + " added to hosts file"});
}

HostsStatus LocalHostNames::Status() const {
  HostsStatus status;
  status.path = platform::HostsFilePath();
  std::string content;
  base::Status read = platform::ReadFile(status.path, &content);
  HostsFile file = HostsFile::Parse(read.ok() ? content : "");
  for (const auto& [name, address] : table_) status.entries.push_back({name, address, file.Has(address, name)});
  status.problem = read.ok() ? update_problem_.Get() : read.text();
  return status;
}

}  // namespace halvane::hosts
