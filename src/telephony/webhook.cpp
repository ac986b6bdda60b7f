/*
 * Forwards call-monitor text to the webhook as one POST per chunk. ForwardChunk cuts the chunk
 * with WebhookBody, builds the address with WebhookUrl and passes a failed exchange to the log; it
 * returns nothing, so the caller does not learn of the loss.
 */
#include "telephony/webhook.h"

#include <chrono>
#include <utility>

#include "net/http_client.h"

namespace halvane::telephony {

namespace {

constexpr std::chrono::milliseconds kTimeout{5000};

}  // namespace

std::optional<std::string> WebhookBody(const std::string& text) {
  // For "a;RI" the last separator is at index 1, so two characters, "a;", are kept and "RI" is
  // dropped.
  size_t last = text.rfind(';');
  if (last == std::string::npos) return std::nullopt;
  return text.substr(0, last + 1);
}

std::string WebhookUrl(const std::string& api_host, const std::string& token) {
  return "https://" + api_host + "/tamsa/phone-system/webhook/" + net::PathSegmentEscape(token);
}

void ForwardChunk(const config::Services& services, const std::string& token, const std::string& text) {
  std::optional<std::string> body = WebhookBody(text);
  if (!body) return;
  net::HttpRequest request;
  request.method = "POST";
  request.url = WebhookUrl(services.settings.api_host, token);
  request.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
  request.body = std::move(*body);
  request.timeout = kTimeout;
  net::HttpResponse response;
  base::Status status = services.http.Fetch(request, &response);
  if (!status.ok()) services.log.Problem(status, {status.text()});
}

}  // namespace halvane::telephony
