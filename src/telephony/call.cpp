#include "telephony/call.h"

#include <utility>

#include "net/http_client.h"
#include "telephony/client.h"
#include "telephony/telephony.h"

namespace halvane::telephony {

namespace {

constexpr char kControlPath[] = "upnp/control/x_voip";
constexpr char kDialAction[] = "urn:dslforum-org:service:X_VoIP:1#X_AVM-DE_DialNumber";

// One pass from left to right: the search resumes behind each match in the source text, so
// inserted text is not searched again. `from` must not be empty, or the search would never
// advance.
std::string ReplaceAll(const std::string& text, const std::string& from, const std::string& to) {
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
std::string XmlText(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '&':
        out += "&amp;";
        break;
      case '<':
        out += "&lt;";
        break;
      case '>':
        out += "&gt;";
        break;
      case '"':
        out += "&quot;";
        break;
      case '\'':
        out += "&apos;";
        break;
      default:
        // Where char is signed, the bytes of UTF-8 letters are negative; without the cast they
        // would count as control characters and be replaced.
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t' && c != '\n' && c != '\r') {
          out += "\xEF\xBF\xBD";
        } else {
          out += c;
        }
    }
  }
  return out;
}

}  // namespace

// The order matters: "%2B" must become "00" before "00490" is looked for. "%2B49030" turns into
// "0049030" and then into "004930".
std::string FixPhoneNumberFormat(const std::string& number) {
  std::string fixed = ReplaceAll(number, "-", "");
  fixed = ReplaceAll(fixed, "/", "");
  fixed = ReplaceAll(fixed, "tel:", "");
  fixed = ReplaceAll(fixed, "%2B", "00");
  return ReplaceAll(fixed, "00490", "0049");
}

std::string DialEnvelope(const std::string& number) {
  return "<?xml version=\"1.0\"?>\n"
         "      <s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
         "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">\n"
         "        <s:Body>\n"
         "          <u:X_AVM-DE_DialNumber xmlns:u=\"urn:dslforum-org:service:X_VoIP:1\">\n"
         "            <NewX_AVM-DE_PhoneNumber>" +
         XmlText(number) +
         "</NewX_AVM-DE_PhoneNumber>\n"
         "          </u:X_AVM-DE_DialNumber>\n"
         "        </s:Body>\n"
         "      </s:Envelope>";
}

void CallWith(log::Log& log, const TelephonyClient* client, const std::string& number) {
  if (client == nullptr) {
    log.Info({"Caller has not been initialized, missing config?"});
    return;
  }
  std::string fixed = FixPhoneNumberFormat(number);
  std::string envelope = DialEnvelope(fixed);
  net::HttpRequest request;
  base::Status status = client->GetRequest(kControlPath, kDialAction, envelope, &request);
  if (!status.ok()) return log.Problem(status, {status.text()});
  net::HttpResponse response;
  status = client->Send(std::move(request), &response);
  if (!status.ok()) return log.Problem(status, {status.text()});
  log.Info({envelope});
  log.Info({"Calling: " + fixed});
  log.Info({"FritzBox Call response: " + response.body});
}

void Telephony::Call(const std::string& number) { CallWith(services_.log, CurrentClient().get(), number); }

void Telephony::HandleCall(const http::Request& request, http::Response& response) {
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
  // Call returns nothing, so the response stays as it was even when the dial fails.
  Call(number);
}

}  // namespace halvane::telephony
