#pragma once

#include <string>

#include "base/mutex.h"
#include "base/status.h"
#include "net/http_client.h"

namespace halvane::net {

// The outgoing HTTP(S) client of the program, over libcurl. It holds libcurl's
// global state and one store of trusted roots (the system's plus the PEM
// certificates of an extra file), which every exchange shares. Safe from any
// thread.
class CurlHttpClient : public HttpClient {
 public:
  // An empty `extra_ca_file` adds no roots.
  explicit CurlHttpClient(const std::string& extra_ca_file = "");
  ~CurlHttpClient() override;
  CurlHttpClient(const CurlHttpClient&) = delete;
  CurlHttpClient& operator=(const CurlHttpClient&) = delete;

  base::Status Fetch(const HttpRequest& request, HttpResponse* response) const override;

 private:
  void* SharedRoots(void* curl) const;

  const std::string extra_ca_pem_;
  mutable base::Mutex roots_mutex_;
  mutable void* roots_ GUARDED_BY(roots_mutex_) = nullptr;  // an X509_STORE, built on first use
};

}  // namespace halvane::net
