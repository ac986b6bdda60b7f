#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "net/http_client.h"
#include "base/status.h"

namespace halvane::targets {

// The HTTP client a transfer target sends its requests with. Safe for
// concurrent requests.
class HttpClient {
 public:
  virtual ~HttpClient() = default;
  // Sends the request and waits for the whole answer. An error means that no
  // whole answer arrived; an answer of any status is not an error.
  virtual base::Status Do(const net::HttpRequest& request, net::HttpResponse* response) = 0;
};

using HttpClientFactory = std::function<std::unique_ptr<HttpClient>()>;

// A client without an overall time-out, with the proxy from the environment
// and the trusted roots of every outgoing exchange.
std::unique_ptr<HttpClient> NewHttpClient();

// A target's HTTP client, made by `make` on first use and kept. First uses
// that coincide still make it exactly once.
class LazyHttpClient {
 public:
  explicit LazyHttpClient(HttpClientFactory make) : make_(std::move(make)) {}

  HttpClient& Get() {
    std::call_once(made_, [this] { client_ = make_(); });
    return *client_;
  }

 private:
  HttpClientFactory make_;
  std::once_flag made_;
  std::unique_ptr<HttpClient> client_;  // written once, under made_
};

}  // namespace halvane::targets
