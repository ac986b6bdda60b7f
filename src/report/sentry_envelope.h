#pragma once

#include <optional>
#include <string>

namespace halvane::report {

// The parts of an error-report DSN that the envelope protocol needs.
struct Dsn {
  std::string envelope_url;  // scheme://host[:port]/api/<project>/envelope/
  std::string public_key;
  std::string secret_key;
};

// Splits "scheme://<32 hex>:<32 hex>@host/<project>"; nullopt when malformed.
std::optional<Dsn> ParseDsn(const std::string& text);

// One event, as queued by the capture functions.
struct Event {
  bool is_error = true;
  std::string kind;
  std::string text;
  std::string file;
  unsigned line = 0;
  std::string function;
};

// The envelope body (header line, item header line, event JSON) for one event.
std::string MakeEnvelope(const Event& event, const std::string& event_id, double unix_time);

// The X-Sentry-Auth header value for a DSN.
std::string AuthHeader(const Dsn& dsn);

}  // namespace halvane::report
