#include "telephony/webhook.h"

#include <chrono>
#include <utility>

#include "config/settings.h"
#include "net/http_client.h"
#include "report/error_report.h"
#include "log/log.h"

namespace halvane::telephony {

namespace {

constexpr std::chrono::milliseconds kTimeout{5000};

}  // namespace

std::optional<std::string> webhookBody(const std::string& text) {
  size_t last = text.rfind(';');
  if (last == std::string::npos) return std::nullopt;
  return text.substr(0, last + 1);
}

std::string webhookUrl(const std::string& token) {
  return "https://" + config::GetSettings().api_host + "/tamsa/phone-system/webhook/" +
         net::PathSegmentEscape(token);
}

void ForwardChunk(const std::string& token, const std::string& text) {
  std::optional<std::string> body = webhookBody(text);
  if (!body) return;
  net::HttpRequest request;
  request.method = "POST";
  request.url = webhookUrl(token);
  request.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
  request.body = std::move(*body);
  request.timeout = kTimeout;
  net::HttpResponse response;
  base::Status status = net::Fetch(request, &response);
  if (!status.ok()) {
    report::CaptureError(status);
    log::Warning({status.text()});
  }
}

}  // namespace halvane::telephony
