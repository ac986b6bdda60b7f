#include "report/error_report.h"

#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <optional>
#include <random>
#include <thread>

#include "net/http_client.h"
#include "report/sentry_envelope.h"

namespace halvane::report {

namespace {

// Reports beyond this many waiting ones are dropped rather than held.
constexpr size_t kMaxQueued = 100;
// A service that accepts and never answers must not hold the queue for ever.
constexpr std::chrono::seconds kSendTimeout{10};

class Client {
 public:
  void setDsn(const std::string& text) {
    std::lock_guard<std::mutex> lock(mutex_);
    dsn_ = ParseDsn(text);
  }

  void enqueue(Event event) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (!dsn_ || queue_.size() >= kMaxQueued) return;
    queue_.push_back(std::move(event));
    if (!worker_started_) {
      worker_started_ = true;
      std::thread([this] { run(); }).detach();
    }
    wake_.notify_one();
  }

 private:
  void run() {
    for (;;) {
      Event event;
      Dsn dsn;
      {
        std::unique_lock<std::mutex> lock(mutex_);
        wake_.wait(lock, [this] { return !queue_.empty(); });
        event = std::move(queue_.front());
        queue_.pop_front();
        if (!dsn_) continue;
        dsn = *dsn_;
      }
      deliver(dsn, event);
    }
  }

  void deliver(const Dsn& dsn, const Event& event) {
    double now = std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
    net::HttpRequest request;
    request.method = "POST";
    request.url = dsn.envelope_url;
    request.headers = {{"Content-Type", "application/x-sentry-envelope"}, {"X-Sentry-Auth", AuthHeader(dsn)}};
    request.body = MakeEnvelope(event, newEventId(), now);
    request.timeout = kSendTimeout;
    net::HttpResponse ignored;
    (void)net::Fetch(request, &ignored);
  }

  std::string newEventId() {
    static const char kHex[] = "0123456789abcdef";
    std::string id(32, '0');
    for (char& c : id) c = kHex[random_() & 15];
    return id;
  }

  std::mutex mutex_;
  std::condition_variable wake_;
  std::optional<Dsn> dsn_;    // GUARDED_BY(mutex_)
  std::deque<Event> queue_;   // GUARDED_BY(mutex_)
  bool worker_started_ = false;  // GUARDED_BY(mutex_)
  std::mt19937_64 random_{std::random_device{}()};  // used by the worker only
};

// Lives for the whole process; never destroyed, so the detached worker never outlives it.
Client& client() {
  static Client* instance = new Client();
  return *instance;
}

Event eventAt(std::source_location where) {
  Event event;
  event.file = where.file_name();
  event.line = where.line();
  event.function = where.function_name();
  return event;
}

}  // namespace

void SetDsn(const std::string& dsn) { client().setDsn(dsn); }

void CaptureError(const base::Status& error, std::source_location where) {
  Event event = eventAt(where);
  event.kind = error.kind();
  event.text = error.text();
  client().enqueue(std::move(event));
}

void CaptureMessage(const std::string& text, std::source_location where) {
  Event event = eventAt(where);
  event.is_error = false;
  event.kind = "message";
  event.text = text;
  client().enqueue(std::move(event));
}

}  // namespace halvane::report
