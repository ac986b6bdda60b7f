#pragma once

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <random>
#include <source_location>
#include <string>
#include <thread>

#include "base/status.h"
#include "net/http_client.h"
#include "report/sentry_envelope.h"

namespace halvane::report {

// Sends error reports to the error-report service named by a DSN
// ("scheme://<public>:<secret>@host/<project>") on a thread of its own, so
// that no caller waits for the service. With an empty or malformed DSN every
// report is a silent no-op. The destructor drops what still waits and joins.
class Reporter {
 public:
  // `send_timeout` limits each delivery, so that a service that accepts and
  // never answers cannot hold the queue.
  Reporter(const net::HttpClient* http, const std::string& dsn,
           std::chrono::milliseconds send_timeout = std::chrono::seconds(10));
  ~Reporter();
  Reporter(const Reporter&) = delete;
  Reporter& operator=(const Reporter&) = delete;

  // Queues a report of the error's text and kind and the place it was sent
  // from. Returns at once; a report that cannot be delivered is dropped.
  void CaptureError(const base::Status& error, std::source_location where = std::source_location::current());

  // Queues a report of a message text. Returns at once.
  void CaptureMessage(const std::string& text, std::source_location where = std::source_location::current());

 private:
  void Enqueue(Event event);
  void Run();
  void Deliver(const Event& event);
  std::string NewEventId();

  const net::HttpClient* const http_;
  const std::optional<Dsn> dsn_;
  const std::chrono::milliseconds send_timeout_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<Event> queue_;                         // GUARDED_BY(mutex_)
  bool stopping_ = false;                           // GUARDED_BY(mutex_)
  std::mt19937_64 random_{std::random_device{}()};  // used by the worker only
  std::thread worker_;
};

}  // namespace halvane::report
