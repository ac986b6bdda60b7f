#pragma once

#include <string>
#include <string_view>

namespace halvane::server {

// The Content-Type of a body by the WHATWG MIME sniffing rules for an unknown
// type, reading at most the first 512 bytes. Texts (JSON included) give
// "text/plain; charset=utf-8", HTML "text/html; charset=utf-8", data with
// control bytes "application/octet-stream". The text is a constant.
std::string_view SniffContentType(std::string_view data);

}  // namespace halvane::server
