#include "crs_transfer/watch.h"

#include <algorithm>
#include <filesystem>

#include "crs_transfer/hand_off.h"
#include "platform/environment.h"

namespace halvane::crs_transfer {

namespace fs = std::filesystem;

namespace {

constexpr char kProcessed[] = "processed";

// rwxr-xr-x where the umask allows it.
void MakeProcessedDirectory(const std::string& directory) {
  std::string processed = platform::JoinPath(directory, kProcessed);
  std::error_code ignored;
  if (fs::create_directory(processed, ignored)) {
    fs::permissions(processed, fs::perms::group_write | fs::perms::others_write, fs::perm_options::remove,
                    ignored);
  }
}

}  // namespace

Watch::Watch(const config::Services& services, const PublishedCrsTransferSet& published,
             std::vector<std::shared_ptr<CrsTransferDirectory>> directories)
    : services_(services), published_(published), directories_(std::move(directories)) {}

Watch::~Watch() {
  if (watcher_ != nullptr) watcher_->Close();
  if (events_ended_.valid()) events_ended_.wait();
}

void Watch::Start() {
  if (directories_.empty()) {
    services_.log.Info({"[CRS TRANSFER] no directories configured - SKIP"});
    return;
  }
  base::Status created = platform::NewDirectoryWatcher(&watcher_);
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
  events_ended_ = ended->get_future();
  services_.blocking.Post([this, ended] {
    EventTask();
    ended->set_value();
  });
}

void Watch::HandOverListing(const std::string& directory) {
  std::vector<std::string> names;
  std::error_code error;
  for (fs::directory_iterator it(directory, error), end; !error && it != end; it.increment(error)) {
    std::error_code ignored;
    if (!it->is_directory(ignored)) names.push_back(it->path().filename().string());
  }
  if (error) return;  // a directory that cannot be listed waits for its events
  std::sort(names.begin(), names.end());
  for (const std::string& name : names) {
    std::string path = platform::JoinPath(directory, name);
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
    listed_.erase(listed);
    std::optional<platform::EntryStamp> now = platform::StampOf(path);
    // Gone (moved into "processed") or unchanged: the listing handed it over.
    if (!now || *now == then) return;
  }
  std::error_code error;
  fs::file_status status = fs::status(path, error);
  if (error || status.type() == fs::file_type::not_found) {
    base::Status failed =
        base::Status::Error(base::Code::kIo,
                            "stat " + path + ": " +
                                (error ? error.message() : std::string("No such file or directory")));
    services_.log.Problem(failed, {"[CRS TRANSFER] unable to get file stat", failed.text()});
    return;
  }
  if (fs::is_directory(status)) {
    services_.log.Info({"[CRS TRANSFER] is directory - skip"});
    return;
  }
  HandleFile(services_, published_, path);
}

}  // namespace halvane::crs_transfer
