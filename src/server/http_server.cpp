#include "server/http_server.h"

namespace halvane::server {

namespace {

// Every answer the page may read carries these; copied whole into a fresh answer.
const http::Pairs& CrossOriginHeaders() {
  static const http::Pairs kHeaders = {
      {"Access-Control-Allow-Origin", "*"},
      {"Access-Control-Allow-Methods", "POST, GET, OPTIONS, PUT, DELETE"},
      {"Access-Control-Allow-Headers",
       "Accept, Content-Type, Content-Length, Accept-Encoding, X-CSRF-Token, Authorization, Auth-Token, "
       "X-Requested-With"},
      // Goes out named "P3p" (names are written canonical): kept for callers,
      // see README "Kept for callers".
      {"P3P", "CP=\"CURa ADMa DEVa PSAo PSDo OUR BUS UNI PUR INT DEM STA PRE COM NAV OTC NOI DSP COR\""},
  };
  return kHeaders;
}

}  // namespace

void HttpServer::Serve(const http::Request& request, http::Response& response) const {
  if (!Allows(request)) {
    // A refused page learns nothing, not even the status: no cross-origin headers.
    response = http::Response();
    response.status = 403;
    return;
  }
  response.status = 200;
  response.body.clear();
  // Assigned over an earlier answer's headers, the strings reuse their room.
  response.headers = CrossOriginHeaders();
  if (request.method == "OPTIONS") return;
  auto route = routes_.find(request.path);
  if (route == routes_.end()) return;
  route->second.handler(request, response);
}

Admission HttpServer::Admit(const http::Request& head, std::optional<uint64_t> content_length) const {
  Admission admission;
  if (!Allows(head)) {
    admission.refusal = 403;
    return admission;
  }
  auto route = routes_.find(head.path);
  if (head.method != "OPTIONS" && route != routes_.end()) {
    admission.at_once = route->second.runs == Route::Runs::kAtOnce;
    admission.max_body = route->second.max_body;
  }
  if (content_length && *content_length > admission.max_body) admission.refusal = 413;
  return admission;
}

}  // namespace halvane::server
