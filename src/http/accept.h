#pragma once

#include <string_view>

namespace halvane::http {

// Whether an Accept header value prefers "text/html" to "application/json":
// each type takes the quality of the most specific range that names it
// ("text/html", then "text/*", then "*/*"), and HTML must rank strictly
// higher. An absent or empty header prefers neither, so JSON stays.
bool PrefersHtml(std::string_view accept);

}  // namespace halvane::http
