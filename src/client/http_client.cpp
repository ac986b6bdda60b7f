/*
 * Adapts the free function helper::Fetch to the HttpClient interface, keeping no state and passing
 * its status through unchanged.
 */
#include "client/http_client.h"

namespace client {

namespace {

class FetchClient : public HttpClient {
 public:
  helper::Status Do(const helper::HttpRequest& request, helper::HttpResponse* response) override {
    return helper::Fetch(request, response);
  }
};

}  // namespace

std::unique_ptr<HttpClient> NewHttpClient() { return std::make_unique<FetchClient>(); }

}  // namespace client
