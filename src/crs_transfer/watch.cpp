#include "crs_transfer/watch.h"

#include "crs_transfer/hand_off.h"
#include "platform/environment.h"
#include "platform/file_io.h"
#include "platform/file_status.h"

namespace halvane::crs_transfer {

namespace {

// HandleFile moves files into a subdirectory of this same name; the two must agree.
constexpr char kProcessed[] = "processed";

// rwxr-xr-x where the umask allows it.
void MakeProcessedDirectory(const std::string& directory) {
  // A failure goes unreported here; if the directory is missing, the move in HandleFile fails and
  // reports it.
  static_cast<void>(platform::CreateDirectory(platform::JoinPath(directory, kProcessed)));
}

}  // namespace

Watch::Watch(const config::Services& services, const PublishedCrsTransferSet& published,
             std::vector<std::shared_ptr<CrsTransferDirectory>> directories)
    : services_(services), published_(published), directories_(std::move(directories)) {}

Watch::~Watch() {
  // Close before waiting: the task leaves its loop only when Next returns false. The future is
  // invalid if Start returned early, and waiting on it then is not allowed.
  if (watcher_ != nullptr) watcher_->Close();
  if (events_ended_.valid()) events_ended_.wait();
}

void Watch::Start() {
  if (directories_.empty()) {
    services_.log.Info({"[CRS TRANSFER] no directories configured - SKIP"});
    return;
  }
  base::Status created = platform::MakeDirectoryWatcher(&watcher_);
  if (!created.ok()) {
    services_.log.Problem(created, {"[CRS TRANSFER] error creating file watcher", created.text()});
    return;
  }
  for (const auto& record : directories_) {
    base::Status added = watcher_->Add(record->directory);
    if (!added.ok()) {
      services_.log.Problem(added,
                            {"[CRS TRANSFER] unable to watch directory '", record->directory, "':", added.text()});
      record->SetState("NOT FOUND");
      continue;
    }
    MakeProcessedDirectory(record->directory);
    record->SetState("OBSERVING");
    observed_.push_back(record->directory);
    HandOverListing(record->directory);
  }
  if (observed_.empty()) {
    services_.log.Warning({"[CRS TRANSFER] got some errors for directories, no directories to observe - SKIP"});
    watcher_->Close();
    return;
  }
  // Started only now: the listings above and the events never hand files over
  // side by side, and listed_ needs no guard.
  auto ended = std::make_shared<std::promise<void>>();
  base::Status posted = services_.blocking.Post([this, ended] {
    EventTask();
    ended->set_value();
  });
  if (!posted.ok()) {
    // Without its event task nothing is watched: the directories say so.
    services_.log.Problem(posted, {"[CRS TRANSFER] unable to observe directories:", posted.text()});
    for (const auto& record : directories_) {
      if (record->State() == "OBSERVING") record->SetState("NOT FOUND");
    }
    watcher_->Close();
    return;
  }
  events_ended_ = ended->get_future();
}

void Watch::HandOverListing(const std::string& directory) {
  std::vector<std::string> names;
  if (!platform::ListFiles(directory, &names).ok()) return;  // one that cannot be listed waits for its events
  for (const std::string& name : names) {
    std::string path = platform::JoinPath(directory, name);
    // The stamp is taken before the hand-over, which may move the file away.
    if (auto stamp = platform::StampOf(path)) listed_[path] = *stamp;
    HandleFile(services_, published_, path);
  }
}

void Watch::EventTask() {
  platform::DirectoryEvent event;
  while (watcher_->Next(&event)) {
    if (event.kind == platform::DirectoryEventKind::kOverflow) {
      // Creations were lost: whatever waits in the directories now is handed over.
      services_.log.Warning({"[CRS TRANSFER] file watcher lost events, listing the directories again"});
      // Files skipped earlier still lie there and are handed over again too.
      for (const std::string& directory : observed_) HandOverListing(directory);
      continue;
    }
    OnCreated(event.path);
  }
}

void Watch::OnCreated(const std::string& path) {
  services_.log.Info({"[CRS TRANSFER] incoming file:", path});
  auto listed = listed_.find(path);
  if (listed != listed_.end()) {
    platform::EntryStamp then = listed->second;
    // An entry answers for one event only; the stamp is copied first because erasing destroys it.
    // If the file now has a different stamp, it goes on as a new one.
    listed_.erase(listed);
    std::optional<platform::EntryStamp> now = platform::StampOf(path);
    // Gone (moved into "processed") or unchanged: the listing handed it over.
    if (!now || *now == then) return;
  }
  bool is_directory = false;
  if (base::Status failed = platform::StatIsDirectory(path, &is_directory); !failed.ok()) {
    services_.log.Problem(failed, {"[CRS TRANSFER] unable to get file stat", failed.text()});
    return;
  }
  if (is_directory) {
    services_.log.Info({"[CRS TRANSFER] is directory - skip"});
    return;
  }
  HandleFile(services_, published_, path);
}

}  // namespace halvane::crs_transfer
