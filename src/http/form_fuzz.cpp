// Fuzz target: request targets and form bodies through the request parser.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "http/form.h"

namespace http = halvane::http;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string input(reinterpret_cast<const char*>(data), size);
  // The first line is the target, the rest the form-encoded body.
  size_t newline = input.find('\n');
  http::Request request;
  request.method = "POST";
  request.target = input.substr(0, newline);
  request.body = newline == std::string::npos ? "" : input.substr(newline + 1);
  request.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
  (void)http::ParseRequest(&request);

  // Every parsed pair also comes out of parsing the body or the query alone.
  http::Pairs body, query;
  (void)http::ParseQuery(request.body, &body);
  (void)http::ParseQuery(request.target.substr(request.target.find('?') == std::string::npos
                                                   ? request.target.size()
                                                   : request.target.find('?') + 1),
                         &query);
  if (request.form.size() > body.size() + query.size() + 1) std::abort();

  std::string decoded;
  if (http::PercentDecode(input, true, &decoded) && decoded.size() > input.size()) std::abort();
  return 0;
}
