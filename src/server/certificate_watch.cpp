/*
 * Reloads the TLS key pair when its files change on disk. A pool task blocks on the directory
 * watcher and posts each relevant event to strand_, where a timer waits for the files to settle
 * before their stamps are compared and the pair is loaded. Only a pair that loads and fits the
 * host reaches the slot. Timer, stamps and flags are used on the strand once events flow, so they
 * need no lock.
 */
#include "server/certificate_watch.h"

#include <filesystem>

#include <boost/asio/post.hpp>

#include "platform/environment.h"
#include "server/certificate_check.h"

namespace halvane::server {

namespace asio = boost::asio;

// A bare name such as "cert.pem" has no parent path, so its directory becomes ".". The path is
// built with JoinPath so that EventTask can compare it with event paths as plain text.
CertificateWatch::File CertificateWatch::Locate(const std::string& file) {
  std::filesystem::path path(file);
  std::string directory = path.has_parent_path() ? path.parent_path().string() : ".";
  std::string joined = platform::JoinPath(directory, path.filename().string());
  return {directory, joined, platform::StampOf(joined)};
}

CertificateWatch::CertificateWatch(asio::io_context& io, base::BlockingPool& pool, log::Log& log,
                                   std::shared_ptr<TlsContextSlot> slot, CertificateFiles files,
                                   CertificateWatchDelays delays)
    : pool_(pool),
      log_(log),
      slot_(std::move(slot)),
      files_(std::move(files)),
      delays_(delays),
      strand_(asio::make_strand(io)),
      settle_(strand_) {}

CertificateWatch::~CertificateWatch() { Stop(); }

void CertificateWatch::Start() {
  // Without both settings the start has warned already, and there is no folder to watch.
  if (files_.cert_file.empty() || files_.key_file.empty()) return;
  cert_ = Locate(files_.cert_file);
  key_ = Locate(files_.key_file);
  base::Status created = platform::MakeDirectoryWatcher(&watcher_);
  if (!created.ok()) {
    log_.Problem(created, {"TLS certificate files cannot be watched:", created.text()});
    return;
  }
  std::vector<std::string> directories{cert_.directory};
  // Files in the same folder need one watch only; the folders are compared as text.
  if (key_.directory != cert_.directory) directories.push_back(key_.directory);
  bool watched = false;
  for (const std::string& directory : directories) {
    base::Status added = watcher_->Add(directory);
    if (!added.ok()) log_.Problem(added, {"TLS certificate files cannot be watched:", added.text()});
    watched = watched || added.ok();
  }
  if (!watched || !activity_.Join(watching_, [this] { asio::post(strand_, [this] { Close(); }); })) {
    watcher_->Close();
    return;
  }
  // Shared by the task and this function, since either may have to fulfil it: the task when it
  // ends, or the code below when the post fails. Otherwise Stop would wait forever.
  auto ended = std::make_shared<std::promise<void>>();
  events_ended_ = ended->get_future();
  base::Status posted = pool_.Post([this, ended] {
    EventTask();
    ended->set_value();
  });
  if (!posted.ok()) {
    log_.Problem(posted, {"TLS certificate files cannot be watched:", posted.text()});
    ended->set_value();
  }
}

void CertificateWatch::Stop() {
  // The order matters: EventTask leaves its loop only when Next returns false, so the watcher is
  // closed before the wait. Once the task has ended it can post no more changes, and activity_ is
  // stopped last. A second call, as from the destructor, finds the future already ready.
  if (watcher_ != nullptr) watcher_->Close();
  if (events_ended_.valid()) events_ended_.wait();
  activity_.Stop();
}

void CertificateWatch::EventTask() {
  platform::DirectoryEvent event;
  while (watcher_->Next(&event)) {
    // Lost events may have been ours.
    if (event.kind == platform::DirectoryEventKind::kOverflow || event.path == cert_.path ||
        event.path == key_.path) {
      asio::post(strand_, [this, hold = activity_.Hold()] { OnChange(); });
    }
  }
}

void CertificateWatch::OnChange() {
  if (closed_) return;
  Settle(delays_.settle);
}

// A new wait replaces the one pending: the load follows the last change.
void CertificateWatch::Settle(std::chrono::milliseconds delay) {
  // Setting a new expiry cancels the pending wait, whose handler then gets an error and does
  // nothing.
  settle_.expires_after(delay);
  settle_.async_wait([this, hold = activity_.Hold()](boost::system::error_code ec) {
    if (!ec && !closed_) OnSettled();
  });
}

void CertificateWatch::OnSettled() {
  bool cert_changed = platform::StampOf(cert_.path) != cert_.stamp;
  bool key_changed = platform::StampOf(key_.path) != key_.stamp;
  if (!cert_changed && !key_changed) return;
  // A replacement writes both files, maybe seconds apart; a renewal that keeps its key writes one.
  if (cert_changed != key_changed && !waited_for_other_) {
    waited_for_other_ = true;
    Settle(delays_.other_file);
    return;
  }
  Load();
}

void CertificateWatch::Load() {
  waited_for_other_ = false;
  // Taken before reading: a change during the load brings another load.
  cert_.stamp = platform::StampOf(cert_.path);
  // The stamps are renewed even if the load then fails, so a bad pair is reported once and tried
  // again only after another change.
  key_.stamp = platform::StampOf(key_.path);
  base::Status status;
  std::shared_ptr<asio::ssl::context> context = MakeTlsContext(files_.cert_file, files_.key_file, &status);
  if (status.ok()) status = CheckHost(*context, files_.host);
  if (!status.ok()) {
    log_.Problem(status, {"TLS certificate not replaced, the one in use stays:", status.text()});
    return;
  }
  // Reached only after both checks passed, so a failed replacement never disturbs the context in
  // use.
  slot_->Set(context);
  std::optional<Expiry> expiry = ExpiryOf(*context, std::chrono::system_clock::now());
  std::string ends = expiry ? DescribeExpiry(*expiry) : "";
  log_.Info({"TLS certificate replaced:", files_.cert_file, "for", files_.host + ",", ends});
}

void CertificateWatch::Close() {
  // Set first, because a wait that has already completed can no longer be cancelled.
  closed_ = true;
  settle_.cancel();
  watching_.Leave();
}

}  // namespace halvane::server
