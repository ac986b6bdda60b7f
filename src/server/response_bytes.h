#pragma once

#include <string>

#include "http/request.h"

namespace halvane::server {

// How an answer goes out besides what the handler made of it.
struct Framing {
  unsigned version = 11;  // the request's HTTP version, 10 or 11
  bool keep_alive = true;
  bool head = false;  // a HEAD request: the body's length is announced, the body left out
};

// Writes one connection's answers as they go on the wire. A connection's
// answers mostly repeat their status and headers (the cross-origin ones are
// on nearly every answer): while they repeat, the head written for the last
// answer is copied, not written out again.
class ResponseWriter {
 public:
  // Appends the answer: the status line (a status outside 100..999 goes out
  // as 500), the handler's headers with names in canonical form, Content-Type
  // sniffed from a non-empty body unless the handler set one, Connection as
  // `framing` asks, Content-Length, the body. An answer that may carry no
  // body (1xx, 204, 304) has neither length nor body. Line breaks in a header
  // go out as spaces: they would end the header.
  void Append(const http::Response& response, const Framing& framing, std::string* out);

 private:
  // What the kept head was written from.
  unsigned version_ = 0;
  int status_ = 0;
  http::Pairs headers_;
  // The status line and the handler's header lines.
  std::string head_;
  bool has_content_type_ = false;
};

}  // namespace halvane::server
