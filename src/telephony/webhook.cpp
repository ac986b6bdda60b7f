#include "telephony/webhook.h"

#include <chrono>
#include <utility>

#include "config/settings.h"
#include "helper/http_client.h"
#include "logger/error_report.h"
#include "logger/log.h"

namespace telephony {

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
         helper::PathSegmentEscape(token);
}

void ForwardChunk(const std::string& token, const std::string& text) {
  std::optional<std::string> body = webhookBody(text);
  if (!body) return;
  helper::HttpRequest request;
  request.method = "POST";
  request.url = webhookUrl(token);
  request.headers.emplace_back("Content-Type", "application/x-www-form-urlencoded");
  request.body = std::move(*body);
  request.timeout = kTimeout;
  helper::HttpResponse response;
  helper::Status status = helper::Fetch(request, &response);
  if (!status.ok()) {
    report::CaptureError(status);
    logger::Warning({status.text()});
  }
}

}  // namespace telephony
