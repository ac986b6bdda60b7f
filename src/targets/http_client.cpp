/*
 * Adapts the program's outgoing HTTP client to the interface the targets use.
 */
#include "targets/http_client.h"

namespace halvane::targets {

base::Status NetHttpClient::Do(const net::HttpRequest& request, net::HttpResponse* response) {
  return http_.Fetch(request, response);
}

HttpClientFactory FactoryOr(HttpClientFactory make, const net::HttpClient& http) {
  if (make) return make;
  // Captured by reference: `http` must outlive the factory and its clients.
  return [&http] { return std::make_unique<NetHttpClient>(http); };
}

}  // namespace halvane::targets
