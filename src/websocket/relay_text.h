#pragma once

#include <string>
#include <string_view>

namespace halvane::websocket {

// What the hub relays for a message a page sent: every line feed replaced by
// a blank, then leading and trailing white space (Unicode's, the bytes read
// as UTF-8) removed. Bytes that are not valid UTF-8 end the trimming there.
std::string RelayText(std::string_view message);

}  // namespace halvane::websocket
