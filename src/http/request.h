#pragma once

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "base/status.h"

namespace halvane::http {

using Pairs = std::vector<std::pair<std::string, std::string>>;

// One parsed request as the handlers see it.
struct Request {
  std::string method;
  std::string target;  // as sent: path and query
  std::string path;    // percent-decoded path
  Pairs query;         // the URL query's values, in order
  Pairs form;          // the parsed form: form-encoded body values first, then the query's
  Pairs headers;       // as received
  std::string body;

  // The first value of a header, its name compared without regard to case.
  std::optional<std::string> Header(const std::string& name) const;
  // The first value of a key in the parsed form.
  std::optional<std::string> FormValue(const std::string& key) const;
  // The first value of a key in the URL query.
  std::optional<std::string> QueryValue(const std::string& key) const;
};

// What a handler answers. Left untouched it is 200 with an empty body. The
// server derives Content-Type from a non-empty body unless a handler sets one.
struct Response {
  int status = 200;
  std::string body;
  Pairs headers;

  // Sets a header, replacing an earlier value of the same name.
  void SetHeader(const std::string& name, const std::string& value);
};

// Runs outside the I/O threads: it may block for as long as it needs.
using Handler = std::function<void(const Request&, Response&)>;

// A request's value for a key: the query's first value for GET, the parsed
// form's first value for POST; for every other method the error
// "Only POST and GET requests allowed". A missing key gives an empty payload.
base::Status GetPayloadFromRequest(const Request& request, const std::string& key, std::string* payload);

}  // namespace halvane::http
