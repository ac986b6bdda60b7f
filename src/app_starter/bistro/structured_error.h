#pragma once

#include <string>
#include <string_view>

namespace halvane::bistro {

// An error text carrying its identifier: the text, a NUL byte, 16 control
// characters and a NUL byte. The control characters hold a running number
// shared by the whole process, four bits each (most significant first, each
// nibble plus 1, so none is NUL); each call takes the next number.
std::string NewStructuredError(std::string_view text);

}  // namespace halvane::bistro
