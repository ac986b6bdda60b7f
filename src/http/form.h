#pragma once

#include <string>
#include <string_view>

#include "base/status.h"
#include "http/request.h"

namespace halvane::http {

// Decodes %XX escapes, and "+" as a blank when `plus_as_blank`. False on a
// broken escape ("%", "%4", "%zz"); `out` is then unspecified.
bool PercentDecode(std::string_view text, bool plus_as_blank, std::string* out);

// The most pairs a query or form gives. The endpoints read a handful of keys;
// the bound keeps a body of tiny pairs from costing many times its size.
inline constexpr size_t kMaxFormPairs = 1000;

// Appends the pairs of a query or form-encoded text ("a=1&b=2") to `pairs`.
// A pair with a broken escape is left out and the first such error returned;
// the other pairs are still appended.
base::Status ParseQuery(std::string_view text, Pairs* pairs);

// Fills path and query of a request whose target is set. A path with a
// broken escape is kept as sent; a broken query pair is left out.
void ParseTarget(Request* request);

// Fills the form of a request whose method, headers, body and query are set:
// the form-encoded body's values (POST, PUT and PATCH only), then the query's.
// Broken escapes are ignored: whatever parsed is used. An error, and no form,
// when body and query hold more than kMaxFormPairs pairs together.
base::Status ParseForm(Request* request);

// ParseTarget, then ParseForm.
base::Status ParseRequest(Request* request);

}  // namespace halvane::http
