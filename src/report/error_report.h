#pragma once

#include <chrono>
#include <optional>
#include <random>
#include <source_location>
#include <string>

#include "base/blocking_pool.h"
#include "base/pool_queue.h"
#include "base/status.h"
#include "net/http_client.h"
#include "report/sentry_envelope.h"

namespace halvane::report {

// Sends error reports to the error-report service named by a DSN
// ("scheme://<public>:<secret>@host/<project>") one at a time on a task of
// the blocking pool that it keeps for its life, so that no caller waits for
// the service and a report that no thread could start still goes out. With
// an empty or malformed DSN every report is a silent no-op. Stop, or else the
// destructor, drops what still waits and waits for the delivery under way.
class Reporter {
 public:
  // `send_timeout` limits each delivery, so that a service that accepts and
  // never answers cannot hold the queue. `pool` outlives the reporter and is
  // stopped after it.
  Reporter(const net::HttpClient* http, base::BlockingPool& pool, const std::string& dsn,
           std::chrono::milliseconds send_timeout = std::chrono::seconds(10));
  Reporter(const Reporter&) = delete;
  Reporter& operator=(const Reporter&) = delete;

  // Queues a report of the error's text and kind and the place it was sent
  // from. Returns at once; a report that cannot be delivered is dropped.
  void CaptureError(const base::Status& error, std::source_location where = std::source_location::current());

  // Queues a report of a message text. Returns at once.
  void CaptureMessage(const std::string& text, std::source_location where = std::source_location::current());

  // Ends the deliveries, before the pool stops: later reports are dropped.
  void Stop();

 private:
  void Enqueue(Event event);
  void Deliver(const Event& event);
  std::string NewEventId();

  const net::HttpClient* const http_;
  const std::optional<Dsn> dsn_;
  const std::chrono::milliseconds send_timeout_;
  std::mt19937_64 random_{std::random_device{}()};  // used by the one delivery under way
  // Last: destroyed first, it ends the delivery under way before what it uses goes.
  base::PoolQueue deliveries_;
};

}  // namespace halvane::report
