#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "base/status.h"
#include "config/services.h"

namespace halvane::app_starter {

// One text field of a parameter record and the answer key that fills it.
struct ParamField {
  std::string_view key;
  std::string* value;
};

// Asks the central sign-on service for the parameters of `identifier` and
// `token` (each one path segment of the address) and fills `fields` from the
// answer with ReadSignOnAnswer. Any status is an answer; the error is the
// transport's when no answer arrived, otherwise the reader's.
base::Status FetchSignOnParams(const config::Services& services, const std::string& identifier,
                               const std::string& token, const std::vector<ParamField>& fields);

// Reads the first JSON value of `body` as an object into `fields`. Keys match
// without regard to case; a value under the exact key wins over one under a
// key that differs only in case, otherwise the last wins; unknown keys are ignored;
// a missing key or null leaves the field as it is; data after the first value
// is not looked at. Fails on an empty body, malformed JSON, a first value
// that is not an object (null reads as an empty object), or a known key whose
// value is not a text.
base::Status ReadSignOnAnswer(std::string_view body, const std::vector<ParamField>& fields);

}  // namespace halvane::app_starter
