#include "crs_transfer/setup.h"

#include <mutex>

#include "crs_transfer/watch.h"
#include "log/log.h"

namespace halvane::crs_transfer {

namespace {

std::mutex setup_mutex_;
std::unique_ptr<Watch> watch_;  // GUARDED_BY(setup_mutex_): the watching of the set in force

}  // namespace

std::vector<std::shared_ptr<config::CrsTransferDirectory>> ParsePaths(const std::string& paths) {
  std::vector<std::shared_ptr<config::CrsTransferDirectory>> records;
  size_t start = 0;
  while (true) {
    size_t bar = paths.find('|', start);
    std::string piece = paths.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    size_t colon = piece.find(':');
    if (colon != std::string::npos) {
      records.push_back(std::make_shared<config::CrsTransferDirectory>(piece.substr(0, colon),
                                                                       piece.substr(colon + 1), "UNKNOWN"));
    }
    if (bar == std::string::npos) return records;
    start = bar + 1;
  }
}

void Init(int32_t agent_id, const std::string& paths) {
  std::lock_guard<std::mutex> lock(setup_mutex_);
  // The earlier watcher ends before the new set is published: none of its
  // files is handed over beside the new listing or matched against the new list.
  watch_.reset();
  log::Info({"[CRS WATCHER] init agentId -> ", std::to_string(agent_id), "paths -> ", paths});
  auto set = std::make_shared<config::CrsTransferSet>();
  set->agent_id = agent_id;
  set->directories = ParsePaths(paths);
  config::PublishCrsTransferSet(set);
  watch_ = std::make_unique<Watch>(set->directories);
  watch_->watch();
}

}  // namespace halvane::crs_transfer
