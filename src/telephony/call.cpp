#include "telephony/call.h"

#include <utility>

#include "net/http_client.h"
#include "report/error_report.h"
#include "log/log.h"
#include "telephony/client.h"
#include "telephony/start.h"

namespace halvane::telephony {

namespace {

constexpr char kControlPath[] = "upnp/control/x_voip";
constexpr char kDialAction[] = "urn:dslforum-org:service:X_VoIP:1#X_AVM-DE_DialNumber";

std::string replaceAll(const std::string& text, const std::string& from, const std::string& to) {
  std::string out;
  size_t start = 0;
  for (size_t found; (found = text.find(from, start)) != std::string::npos; start = found + from.size()) {
    out.append(text, start, found - start);
    out += to;
  }
  out.append(text, start, std::string::npos);
  return out;
}

// Markup characters become entities; control characters that XML 1.0 forbids
// become U+FFFD, so any number gives a well-formed envelope.
std::string xmlText(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') {
          out += "\xEF\xBF\xBD";
        } else {
          out += c;
        }
    }
  }
  return out;
}

void fail(const base::Status& status) {
  report::CaptureError(status);
  log::Warning({status.text()});
}

}  // namespace

std::string fixPhoneNumberFormat(const std::string& number) {
  std::string fixed = replaceAll(number, "-", "");
  fixed = replaceAll(fixed, "/", "");
  fixed = replaceAll(fixed, "tel:", "");
  fixed = replaceAll(fixed, "%2B", "00");
  return replaceAll(fixed, "00490", "0049");
}

std::string dialEnvelope(const std::string& number) {
  return "<?xml version=\"1.0\"?>\n"
         "      <s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
         "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">\n"
         "        <s:Body>\n"
         "          <u:X_AVM-DE_DialNumber xmlns:u=\"urn:dslforum-org:service:X_VoIP:1\">\n"
         "            <NewX_AVM-DE_PhoneNumber>" +
         xmlText(number) +
         "</NewX_AVM-DE_PhoneNumber>\n"
         "          </u:X_AVM-DE_DialNumber>\n"
         "        </s:Body>\n"
         "      </s:Envelope>";
}

void callWith(const telephonyClient* client, const std::string& number) {
  if (client == nullptr) {
    log::Info({"Caller has not been initialized, missing config?"});
    return;
  }
  std::string fixed = fixPhoneNumberFormat(number);
  std::string envelope = dialEnvelope(fixed);
  net::HttpRequest request;
  base::Status status = client->GetRequest(kControlPath, kDialAction, envelope, &request);
  if (!status.ok()) return fail(status);
  net::HttpResponse response;
  status = client->Do(std::move(request), &response);
  if (!status.ok()) return fail(status);
  log::Info({envelope});
  log::Info({"Calling: " + fixed});
  log::Info({"FritzBox Call response: " + response.body});
}

void Call(const std::string& number) { callWith(CurrentClient().get(), number); }

void HandleCall(const http::Request& request, http::Response& response) {
  std::string number;
  base::Status status = http::GetPayloadFromRequest(request, "number", &number);
  if (!status.ok()) {
    response.status = 400;
    response.body = status.text();
    return;
  }
  if (number.empty()) {
    response.status = 400;
    response.body = "Missing number";
    return;
  }
  Call(number);
}

}  // namespace halvane::telephony
