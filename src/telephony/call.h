#pragma once

#include <string>

#include "log/log.h"

namespace halvane::telephony {

class TelephonyClient;

// Asks the FRITZ!Box to dial the number with the given client; a null client
// logs that the caller is not set up. Failures are reported and logged.
void CallWith(log::Log& log, const TelephonyClient* client, const std::string& number);

// The number as the FRITZ!Box expects it: "-", "/" and "tel:" removed, "%2B"
// as "00", then "00490" as "0049", each everywhere in the number.
std::string FixPhoneNumberFormat(const std::string& number);

// The SOAP envelope of the dial action, the number written as XML text.
std::string DialEnvelope(const std::string& number);

}  // namespace halvane::telephony
