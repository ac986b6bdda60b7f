#pragma once

#include <optional>
#include <string>

#include "config/services.h"

namespace halvane::telephony {

// Posts a call-monitor chunk, up to its last ";", to the call webhook of the
// token (5 s time-out). A failure is reported and logged as a warning; the
// chunk is then lost. A chunk without ";" is not sent.
void ForwardChunk(const config::Services& services, const std::string& token, const std::string& text);

// The webhook body of a chunk: the text up to and including its last ";";
// nothing when the chunk holds no ";".
std::optional<std::string> WebhookBody(const std::string& text);

// The call webhook on the central services at `api_host` for a token, which
// travels as one percent-encoded path segment.
std::string WebhookUrl(const std::string& api_host, const std::string& token);

}  // namespace halvane::telephony
