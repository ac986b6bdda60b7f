#pragma once

#include <chrono>
#include <string>
#include <utility>
#include <vector>

#include "base/mutex.h"
#include "net/http_client.h"

namespace halvane::support {

// Outgoing HTTP, faked: records every request and answers by the start of its
// URL (of prefixes that match, the one given first); a URL without an answer
// fails as a refused connection would. Safe from any thread.
class FakeHttpClient : public net::HttpClient {
 public:
  struct Reply {
    long status = 200;
    std::string body;
  };

  void Answer(std::string url_prefix, Reply reply) {
    base::MutexLock lock(&mutex_);
    replies_.emplace_back(std::move(url_prefix), std::move(reply));
  }

  // Holds every answer until `count` requests have arrived in all, so that a test
  // knows that many calls were inside the client at once. A request still
  // held after a while fails, which ends a test whose calls never overlap.
  void AnswerTogether(size_t count) {
    base::MutexLock lock(&mutex_);
    together_ = count;
  }

  std::vector<net::HttpRequest> Requests() const {
    base::MutexLock lock(&mutex_);
    return requests_;
  }

  base::Status Fetch(const net::HttpRequest& request, net::HttpResponse* response) const override {
    base::MutexLock lock(&mutex_);
    requests_.push_back(request);
    arrived_.SignalAll();
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (requests_.size() < together_) {
      if (!arrived_.WaitUntil(&mutex_, deadline)) break;
    }
    if (requests_.size() < together_) {
      return base::Status::Error(base::Code::kNetwork, "requests did not arrive together");
    }
    for (const auto& [prefix, reply] : replies_) {
      if (request.url.rfind(prefix, 0) == 0) {
        response->status = reply.status;
        response->body = reply.body;
        return base::Status::Ok();
      }
    }
    return base::Status::Error(base::Code::kNetwork, "Connection refused");
  }

 private:
  mutable base::Mutex mutex_;
  mutable base::CondVar arrived_;
  std::vector<std::pair<std::string, Reply>> replies_ GUARDED_BY(mutex_);
  mutable std::vector<net::HttpRequest> requests_ GUARDED_BY(mutex_);
  size_t together_ GUARDED_BY(mutex_) = 0;
};

}  // namespace halvane::support
