#pragma once

#include <string>
#include <string_view>

namespace halvane::base {

// `text` made safe to stand as an HTML element's text or a quoted attribute
// value: "&", "<", ">", '"' and "'" become character references.
std::string EscapeHtml(std::string_view text);

}  // namespace halvane::base
