#pragma once

#include <functional>
#include <memory>
#include <mutex>

#include "base/status.h"
#include "net/http_client.h"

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

// The program's outgoing client: no overall time-out, the proxy from the
// environment and the trusted roots of every outgoing exchange.
class NetHttpClient : public HttpClient {
 public:
  explicit NetHttpClient(const net::HttpClient& http) : http_(http) {}
  base::Status Do(const net::HttpRequest& request, net::HttpResponse* response) override;

 private:
  const net::HttpClient& http_;
};

// `make` when it is set (a test's fake peer), else NetHttpClient over `http`.
HttpClientFactory FactoryOr(HttpClientFactory make, const net::HttpClient& http);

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
