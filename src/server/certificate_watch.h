#pragma once

#include <chrono>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <boost/asio/io_context.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/strand.hpp>

#include "base/blocking_pool.h"
#include "log/log.h"
#include "platform/directory_watcher.h"
#include "server/activity.h"
#include "server/tls_context.h"

namespace halvane::server {

// The key pair files of the endpoint and the host name they must be for.
struct CertificateFiles {
  std::string cert_file;
  std::string key_file;
  std::string host;
};

// How long the watch lets a replacement settle.
struct CertificateWatchDelays {
  // From the last change seen to the load.
  std::chrono::milliseconds settle{std::chrono::seconds(1)};
  // When only one of the two files has changed: the further wait for the
  // other before the load is tried all the same.
  std::chrono::milliseconds other_file{std::chrono::seconds(4)};
};

// Keeps the slot's context in step with the key pair files: watches their
// folders and, once a replacement has settled, loads the new pair. A pair
// that loads, matches and is valid for the host goes into the slot, with an
// info line; one that does not leaves the slot as it is, with a warning line
// and an error report. Files written in place without a new directory entry
// are not seen: a replacement is renamed into place or written as a new file.
class CertificateWatch {
 public:
  // `io` must run until Stop has returned.
  CertificateWatch(boost::asio::io_context& io, base::BlockingPool& pool, log::Log& log,
                   std::shared_ptr<TlsContextSlot> slot, CertificateFiles files,
                   CertificateWatchDelays delays = {});
  // Stops.
  ~CertificateWatch();
  CertificateWatch(const CertificateWatch&) = delete;
  CertificateWatch& operator=(const CertificateWatch&) = delete;

  // Starts watching the folders of both files; the pair in use counts as the
  // files' present state. A folder that cannot be watched is a warning line
  // and an error report; the other one is watched all the same. Called once.
  void Start();

  // Ends the watching and returns once none of its work runs any more.
  void Stop();

 private:
  // One watched file.
  struct File {
    std::string directory;                      // as given to the watcher
    std::string path;                           // the directory joined with the name, as the watcher reports it
    std::optional<platform::EntryStamp> stamp;  // when last loaded
  };

  // The watcher reports a folder's entries as the folder joined with their names.
  static File Locate(const std::string& file);

  void EventTask();
  void OnChange();
  void Settle(std::chrono::milliseconds delay);
  void OnSettled();
  void Load();
  void Close();

  base::BlockingPool& pool_;
  log::Log& log_;
  const std::shared_ptr<TlsContextSlot> slot_;
  const CertificateFiles files_;
  const CertificateWatchDelays delays_;
  std::unique_ptr<platform::DirectoryWatcher> watcher_;
  // Ready once the event task has ended; invalid while none was posted.
  std::future<void> events_ended_;
  Activity activity_;
  Activity::Entry watching_;
  boost::asio::strand<boost::asio::io_context::executor_type> strand_;
  // Their paths are set by Start; their stamps are on strand_.
  File cert_;
  File key_;
  boost::asio::steady_timer settle_;
  bool waited_for_other_ = false;  // on strand_: the current change waited once for the other file
  bool closed_ = false;            // on strand_
};

}  // namespace halvane::server
