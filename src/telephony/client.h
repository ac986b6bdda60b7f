#pragma once

#include <string>

#include "base/status.h"
#include "config/services.h"
#include "net/http_client.h"

namespace halvane::telephony {

// The FRITZ!Box settings of one start attempt. Ports are text, as the central
// services send them.
struct FritzboxConfig {
  std::string login;
  std::string password;
  std::string host;
  std::string port;
  std::string monitor_port;
  std::string token;  // the API token of the start request, never from the answer
};

// The record before decoding: the given FRITZ!Box host, TR-064 port "49000",
// call-monitor port "1012", everything else empty.
FritzboxConfig DefaultFritzboxConfig(const std::string& fritzbox_host);

// Decodes a JSON object into `config`: each "fb_" key present replaces its
// field (an empty string too, a null leaves it), other keys are ignored. A
// body that is no JSON object, or a key that holds anything but a string or
// null, gives an error with the decoder's text; `config` may then be partly
// filled.
base::Status DecodeFritzboxConfig(const std::string& body, FritzboxConfig* config);

// The JSON form for the log: the non-empty "fb_" keys except the password;
// neither the password nor the token ever appears.
std::string LoggableJson(const FritzboxConfig& config);

// Fetches the agency's settings from the central services with the API token
// (5 s time-out). Errors: "Error getting fritz box config from api: ...",
// "invalid access key", "error decoding fritz box config from api: ...".
base::Status FetchFritzboxConfig(const config::Services& services, const std::string& token,
                                 FritzboxConfig* config);

// The TR-064 client: every exchange answers the FRITZ!Box's Digest challenge
// with the account's login and password and ends within 5 s, the challenge
// included. Immutable; serves concurrent exchanges.
class TelephonyClient {
 public:
  TelephonyClient(const net::HttpClient& http, std::string login, std::string password, std::string url);
  // The client for the record's host, TR-064 port, login and password.
  TelephonyClient(const net::HttpClient& http, const FritzboxConfig& config);

  // The base URL "http://host:port", without a trailing "/".
  const std::string& Url() const { return url_; }

  // The SOAP POST for a control path (relative, no leading "/") and action.
  // Fails when the URL cannot be built from the host and port.
  base::Status GetRequest(const std::string& control_path, const std::string& action, const std::string& body,
                          net::HttpRequest* request) const;

  // Sends a request with the account's Digest credentials and the time-out.
  base::Status Send(net::HttpRequest request, net::HttpResponse* response) const;

 private:
  const net::HttpClient& http_;
  std::string login_;
  std::string password_;
  std::string url_;
};

}  // namespace halvane::telephony
