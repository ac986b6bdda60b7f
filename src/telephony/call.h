#pragma once

#include <string>

#include "http/request.h"

namespace halvane::telephony {

class telephonyClient;

// "/call": reads "number" with the payload reader; 400 with the reader's error
// or "Missing number", else 200 once Call has returned, whatever it did.
void HandleCall(const http::Request& request, http::Response& response);

// Asks the FRITZ!Box to dial the number through the TR-064 client of the
// started telephony. Logs why when it cannot; never fails to the caller.
void Call(const std::string& number);

// Call with a given client; a null client logs that the caller is not set up.
void callWith(const telephonyClient* client, const std::string& number);

// The number as the FRITZ!Box expects it: "-", "/" and "tel:" removed, "%2B"
// as "00", then "00490" as "0049", each everywhere in the number.
std::string fixPhoneNumberFormat(const std::string& number);

// The SOAP envelope of the dial action, the number written as XML text.
std::string dialEnvelope(const std::string& number);

}  // namespace halvane::telephony
