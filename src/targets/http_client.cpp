#include "targets/http_client.h"

namespace halvane::targets {

namespace {

class FetchClient : public HttpClient {
 public:
  base::Status Do(const net::HttpRequest& request, net::HttpResponse* response) override {
    return net::Fetch(request, response);
  }
};

}  // namespace

std::unique_ptr<HttpClient> NewHttpClient() { return std::make_unique<FetchClient>(); }

}  // namespace halvane::targets
