#include "report/error_report.h"

#include <chrono>
#include <optional>
#include <random>
#include <utility>

#include "net/http_client.h"
#include "report/sentry_envelope.h"

namespace halvane::report {

namespace {

// Reports beyond this many waiting ones are dropped rather than held.
constexpr size_t kMaxQueued = 100;

Event EventAt(std::source_location where) {
  Event event;
  event.file = where.file_name();
  event.line = where.line();
  event.function = where.function_name();
  return event;
}

}  // namespace

Reporter::Reporter(const net::HttpClient* http, base::BlockingPool& pool, const std::string& dsn,
                   std::chrono::milliseconds send_timeout)
    : http_(http), dsn_(ParseDsn(dsn)), send_timeout_(send_timeout), deliveries_(pool, 1, kMaxQueued) {
  // Without a thread of its own a report could not tell that none can start;
  // when the pool has none to give now, deliveries start their task later.
  if (dsn_ && http_ != nullptr) static_cast<void>(deliveries_.KeepTask());
}

void Reporter::Stop() { deliveries_.Stop(); }

void Reporter::CaptureError(const base::Status& error, std::source_location where) {
  Event event = EventAt(where);
  event.kind = base::CodeName(error.code());
  event.text = error.text();
  Enqueue(std::move(event));
}

void Reporter::CaptureMessage(const std::string& text, std::source_location where) {
  Event event = EventAt(where);
  event.is_error = false;
  event.kind = "message";
  event.text = text;
  Enqueue(std::move(event));
}

void Reporter::Enqueue(Event event) {
  if (!dsn_ || http_ == nullptr) return;
  // A report that finds the queue full, or no thread for its delivery, is dropped.
  static_cast<void>(deliveries_.Post([this, event = std::move(event)] { Deliver(event); }));
}

void Reporter::Deliver(const Event& event) {
  double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
  net::HttpRequest request;
  request.method = "POST";
  request.url = dsn_->envelope_url;
  request.headers = {{"Content-Type", "application/x-sentry-envelope"}, {"X-Sentry-Auth", AuthHeader(*dsn_)}};
  request.body = MakeEnvelope(event, NewEventId(), now);
  request.timeout = send_timeout_;
  net::HttpResponse ignored;
  (void)http_->Fetch(request, &ignored);
}

std::string Reporter::NewEventId() {
  static const char kHex[] = "0123456789abcdef";
  std::string id(32, '0');
  // The low four bits of each draw pick one digit: 10 gives 'a'.
  for (char& c : id) c = kHex[random_() & 15];
  return id;
}

}  // namespace halvane::report
