#include "hosts/update.h"

#include <cerrno>
#include <cstdio>
#include <memory>
#include <utility>

#include "base/status.h"
#include "hosts/hosts_file.h"
#include "platform/file_replace.h"
#include "platform/hosts_location.h"
#include "platform/posix_error.h"

namespace halvane::hosts {

namespace {

constexpr char kLoopback[] = "127.0.0.1";

base::Status ReadFile(const std::string& path, std::string* content) {
  std::unique_ptr<std::FILE, decltype(&std::fclose)> in(std::fopen(path.c_str(), "rb"), &std::fclose);
  if (!in) return platform::PosixError("open " + path, errno);
  char buffer[8192];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, in.get())) > 0) content->append(buffer, n);
  if (std::ferror(in.get())) return platform::PosixError("read " + path, errno);
  return base::Status::Ok();
}

std::string Joined(const std::vector<std::string>& names) {
  std::string out;
  for (const std::string& name : names) out += out.empty() ? name : ", " + name;
  return out;
}

}  // namespace

LocalHostNames::LocalHostNames(const config::Services& services) : log_(services.log) {
  for (const std::string& name : {services.settings.local_host, services.settings.irisplus_host}) {
    table_.emplace_back(name, kLoopback);
  }
}

void LocalHostNames::Update() {
  std::string path = platform::HostsFilePath();
  std::string content;
  base::Status read = ReadFile(path, &content);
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

  base::Status written = platform::ReplaceFileContent(path, file.Format());
  if (!written.ok()) {
    log_.Warning({"Cannot write entry to hosts file: ", written.text()});
    return;
  }
  log_.Info({Joined(added) + " added to hosts file"});
}

}  // namespace halvane::hosts
