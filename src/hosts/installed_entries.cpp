#include "hosts/installed_entries.h"

#include <algorithm>
#include <filesystem>
#include <sstream>

#include "hosts/hosts_file.h"
#include "platform/file_io.h"
#include "platform/file_replace.h"
#include "platform/file_status.h"

namespace halvane::hosts {

namespace {

HostTable ParseRecord(const std::string& text) {
  HostTable entries;
  std::istringstream lines(text);
  std::string address;
  std::string name;
  while (lines >> address >> name) entries.emplace_back(name, address);
  return entries;
}

std::string FormatRecord(const HostTable& entries) {
  std::string text;
  for (const auto& [name, address] : entries) text += address + " " + name + "\n";
  return text;
}

// The record's text, empty when there is none yet.
base::Status ReadRecord(const std::string& record_path, std::string* text) {
  text->clear();
  if (platform::StatPath(record_path) == platform::PathState::kMissing) return base::Status::Ok();
  return platform::ReadFile(record_path, text);
}

}  // namespace

base::Status AddRecordedEntries(const HostTable& table, const std::string& hosts_path,
                                const std::string& record_path, std::vector<std::string>* added) {
  added->clear();
  std::string content;
  if (base::Status read = platform::ReadFile(hosts_path, &content); !read.ok()) return read;
  HostsFile file = HostsFile::Parse(content);
  std::string old_record;
  if (base::Status read = ReadRecord(record_path, &old_record); !read.ok()) return read;

  HostTable recorded = ParseRecord(old_record);
  for (const auto& [name, address] : table) {
    if (file.Has(address, name)) continue;
    if (base::Status status = file.Add(address, name); !status.ok()) return status;
    added->push_back(name);
    if (std::find(recorded.begin(), recorded.end(), std::pair(name, address)) == recorded.end()) {
      recorded.emplace_back(name, address);
    }
  }
  if (added->empty()) return base::Status::Ok();

  std::string folder = std::filesystem::path(record_path).parent_path().string();
  if (base::Status made = platform::CreateDirectories(folder); !made.ok()) return made;
  if (base::Status written = platform::WriteFileAtomically(record_path, FormatRecord(recorded)); !written.ok()) {
    return written;
  }
  base::Status written = platform::WriteFileAtomically(hosts_path, file.Format());
  if (!written.ok()) {
    // Nothing was added: the record must not claim otherwise.
    static_cast<void>(old_record.empty() ? platform::RemoveFile(record_path)
                                         : platform::WriteFileAtomically(record_path, old_record));
    added->clear();
  }
  return written;
}

base::Status RemoveRecordedEntries(const std::string& hosts_path, const std::string& record_path,
                                   std::vector<std::string>* removed) {
  removed->clear();
  std::string record;
  if (base::Status read = ReadRecord(record_path, &record); !read.ok()) return read;
  HostTable recorded = ParseRecord(record);
  if (recorded.empty()) return platform::RemoveFile(record_path);

  std::string content;
  if (base::Status read = platform::ReadFile(hosts_path, &content); !read.ok()) return read;
  HostsFile file = HostsFile::Parse(content);
  for (const auto& [name, address] : recorded) {
    if (file.Remove(address, name)) removed->push_back(name);
  }
  if (!removed->empty()) {
    base::Status written = platform::WriteFileAtomically(hosts_path, file.Format());
    if (!written.ok()) {
      removed->clear();
      return written;
    }
  }
  return platform::RemoveFile(record_path);
}

}  // namespace halvane::hosts
