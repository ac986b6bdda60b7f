#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "helper/status.h"

namespace helper {

// One outgoing HTTP(S) exchange. The proxy comes from the environment
// (http_proxy, https_proxy, no_proxy); TLS peers are checked against the
// system's roots plus the extra roots given to SetExtraCaFile.
struct HttpRequest {
  std::string method = "GET";
  std::string url;
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // When set, the body is streamed from this file instead of `body`.
  std::optional<std::string> body_file;
  // No limit when unset.
  std::optional<std::chrono::milliseconds> timeout;
  // When set, Digest access authentication (RFC 2617) answers a challenge.
  std::optional<std::pair<std::string, std::string>> digest_login;
  bool follow_redirects = true;
};

struct HttpResponse {
  long status = 0;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

// Sends the request and waits for the whole answer. An error means that no
// answer arrived (connection, TLS, time-out); any status is an answer.
Status Fetch(const HttpRequest& request, HttpResponse* response);

// Adds the PEM certificates of this file to the trusted roots of every later
// exchange. An empty path adds nothing.
void SetExtraCaFile(const std::string& path);

// "a=1&b=2" from pairs, each name and value form-encoded
// (application/x-www-form-urlencoded, blank as "+").
std::string FormEncode(const std::vector<std::pair<std::string, std::string>>& pairs);

// Percent-encodes a text so that it stays one path segment ("/" and "?" included).
std::string PathSegmentEscape(const std::string& text);

// Percent-encodes a text for a query value (blank as "+").
std::string QueryEscape(const std::string& text);

}  // namespace helper
