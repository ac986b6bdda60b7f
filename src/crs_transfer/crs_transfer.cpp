#include "crs_transfer/crs_transfer.h"

#include <utility>

namespace halvane::crs_transfer {

namespace {

// Before the first set-up the directories stay unset, while a set without records gives an empty
// list.
config::CrsTransferView ViewOf(const PublishedCrsTransferSet& published) {
  config::CrsTransferView view;
  std::shared_ptr<const CrsTransferSet> set = published.Current();
  if (set == nullptr) return view;
  view.agent_id = set->agent_id;
  view.directories.emplace();
  for (const auto& d : set->directories) view.directories->push_back({d->type, d->directory, d->State()});
  return view;
}

}  // namespace

std::vector<std::shared_ptr<CrsTransferDirectory>> ParsePaths(const std::string& paths) {
  std::vector<std::shared_ptr<CrsTransferDirectory>> records;
  size_t start = 0;
  while (true) {
    // A trailing bar leaves an empty last piece, which has no colon and so adds no record.
    size_t bar = paths.find('|', start);
    std::string piece = paths.substr(start, bar == std::string::npos ? std::string::npos : bar - start);
    size_t colon = piece.find(':');
    if (colon != std::string::npos) {
      records.push_back(
          std::make_shared<CrsTransferDirectory>(piece.substr(0, colon), piece.substr(colon + 1), "UNKNOWN"));
    }
    if (bar == std::string::npos) return records;
    start = bar + 1;
  }
}

CrsTransfer::CrsTransfer(const config::Services& services)
    : services_(services), published_(std::make_shared<PublishedCrsTransferSet>()) {
  // Captures the shared pointer, not this, so a callback still running while this object ends
  // reads valid data.
  services_.configuration.SetCrsTransferSource([published = published_] { return ViewOf(*published); });
}

CrsTransfer::~CrsTransfer() {
  services_.configuration.SetCrsTransferSource(nullptr);
  base::MutexLock lock(&setup_mutex_);
  watch_.reset();
}

void CrsTransfer::Init(int32_t agent_id, const std::string& paths) {
  base::MutexLock lock(&setup_mutex_);
  // The earlier watcher ends before the new set is published: none of its
  // files is handed over beside the new listing or matched against the new list.
  watch_.reset();
  services_.log.Info({"[CRS WATCHER] init agentId -> ", std::to_string(agent_id), "paths -> ", paths});
  auto set = std::make_shared<CrsTransferSet>();
  set->agent_id = agent_id;
  set->directories = ParsePaths(paths);
  published_->Publish(set);
  watch_ = std::make_unique<Watch>(services_, *published_, set->directories);
  watch_->Start();
}

}  // namespace halvane::crs_transfer
