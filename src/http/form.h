#pragma once

#include <string>
#include <string_view>

#include "base/status.h"
#include "http/request.h"

namespace halvane::http {

// Decodes %XX escapes, and "+" as a blank when `plus_as_blank`. False on a
// broken escape ("%", "%4", "%zz"); `out` is then unspecified.
bool PercentDecode(std::string_view text, bool plus_as_blank, std::string* out);

// Appends the pairs of a query or form-encoded text ("a=1&b=2") to `pairs`.
// A pair with a broken escape is left out and the first such error returned;
// the other pairs are still appended.
base::Status ParseQuery(std::string_view text, Pairs* pairs);

// Fills path, query and form of a request whose method, target, headers and
// body are set. The form holds the form-encoded body's values (POST, PUT and
// PATCH only) and then the query's. Parse errors are ignored: whatever parsed
// is used. A path with a broken escape is kept as sent.
void ParseRequest(Request* request);

}  // namespace halvane::http
