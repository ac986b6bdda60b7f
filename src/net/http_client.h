#pragma once

#include <chrono>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/status.h"

namespace halvane::net {

// One outgoing HTTP(S) exchange. The proxy comes from the environment
// (http_proxy, https_proxy, all_proxy, no_proxy), else from the user's system
// settings where the platform has them; TLS peers are checked against the
// system's roots plus the extra roots given to CurlHttpClient.
struct HttpRequest {
  std::string method = "GET";
  std::string url;
  // Sent as given, also with an empty value. A name or value holding CR, LF
  // or NUL makes Fetch fail before anything is sent.
  std::vector<std::pair<std::string, std::string>> headers;
  std::string body;
  // When set, the body is streamed from this file instead of `body`.
  std::optional<std::string> body_file;
  // A POST then carries no Content-Type header at all (libcurl would
  // otherwise declare a form).
  bool omit_content_type = false;
  // Limit of the whole exchange; none when unset.
  std::optional<std::chrono::milliseconds> timeout;
  // Limit of name resolution, connection and TLS handshake.
  std::chrono::milliseconds connect_timeout{10'000};
  // The exchange ends when no byte has moved either way for this long.
  std::chrono::milliseconds idle_timeout{30'000};
  // When set, Digest access authentication (RFC 2617) answers a challenge.
  std::optional<std::pair<std::string, std::string>> digest_login;
  bool follow_redirects = true;
};

struct HttpResponse {
  long status = 0;
  std::string body;
  std::vector<std::pair<std::string, std::string>> headers;
};

// The outgoing HTTP(S) seam: every feature that talks to a peer sends through
// one of these, the program's libcurl client (CurlHttpClient) or a test's fake.
// Implementations are safe from any thread.
class HttpClient {
 public:
  virtual ~HttpClient() = default;

  // Sends the request and waits for the whole answer. An error means that no
  // answer arrived (refused header, connection, TLS, time-out); any status is
  // an answer. The path of the URL is sent as it is, never normalised.
  virtual base::Status Fetch(const HttpRequest& request, HttpResponse* response) const = 0;
};

// "a=1&b=2" from pairs, each name and value form-encoded
// (application/x-www-form-urlencoded, blank as "+").
std::string FormEncode(const std::vector<std::pair<std::string, std::string>>& pairs);

// Percent-encodes a text so that it stays one path segment ("/" and "?"
// included); "." and ".." become "%2E" and "%2E%2E", so they name no directory.
std::string PathSegmentEscape(const std::string& text);

// Percent-encodes a text for a query value (blank as "+").
std::string QueryEscape(const std::string& text);

}  // namespace halvane::net
