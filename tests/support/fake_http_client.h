#pragma once

#include <atomic>
#include <chrono>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "targets/http_client.h"

namespace halvane::support {

// Outgoing HTTP of a transfer target, faked: records every request and
// answers by the start of its URL; a URL without an answer fails as a
// refused connection would. Factory() counts the clients it makes.
class FakeHttp {
 public:
  struct Reply {
    long status = 200;
    std::string body;
  };

  void Answer(std::string url_prefix, Reply reply) {
    std::lock_guard<std::mutex> lock(mutex_);
    replies_.emplace_back(std::move(url_prefix), std::move(reply));
  }

  // Makes each client slowly, so that first uses on several threads overlap.
  void SetMakeDelay(std::chrono::milliseconds delay) { make_delay_ = delay; }

  targets::HttpClientFactory Factory() {
    return [this]() -> std::unique_ptr<targets::HttpClient> {
      std::this_thread::sleep_for(make_delay_);
      ++made_;
      return std::make_unique<Client>(this);
    };
  }

  int Made() const { return made_; }

  std::vector<net::HttpRequest> Requests() {
    std::lock_guard<std::mutex> lock(mutex_);
    return requests_;
  }

 private:
  class Client : public targets::HttpClient {
   public:
    explicit Client(FakeHttp* owner) : owner_(owner) {}
    base::Status Do(const net::HttpRequest& request, net::HttpResponse* response) override {
      return owner_->Serve(request, response);
    }

   private:
    FakeHttp* owner_;
  };

  base::Status Serve(const net::HttpRequest& request, net::HttpResponse* response) {
    std::lock_guard<std::mutex> lock(mutex_);
    requests_.push_back(request);
    for (const auto& [prefix, reply] : replies_) {
      if (request.url.rfind(prefix, 0) == 0) {
        response->status = reply.status;
        response->body = reply.body;
        return base::Status::Ok();
      }
    }
    return base::Status::Error(base::Code::kHttp, "Connection refused");
  }

  std::mutex mutex_;
  std::vector<std::pair<std::string, Reply>> replies_;  // GUARDED_BY(mutex_)
  std::vector<net::HttpRequest> requests_;              // GUARDED_BY(mutex_)
  std::chrono::milliseconds make_delay_{0};
  std::atomic<int> made_{0};
};

}  // namespace halvane::support
