/*
 * Pins down the text that the dial code sends and the refusals of its web handler. The number
 * clean-up and the envelope are tested as string functions, the handler on a Telephony object with
 * a test network. Each handler request is refused before the dial step.
 */
#include "telephony/call.h"

#include <gtest/gtest.h>

#include "support/test_services.h"
#include "telephony/telephony.h"
#include "telephony/test_network.h"

namespace halvane::telephony {
namespace {

TEST(FixPhoneNumberFormat, AppliesTheReplacementsInOrder) {
  struct Case {
    const char* in;
    const char* want;
  };
  // A literal plus sign, blanks and brackets stay, and "%2b" is not matched because the search is
  // case-sensitive. In "%2-B49" removing the dash first is what forms the "%2B".
  const Case kCases[] = {
      {"tel:030-1234/5678", "03012345678"},
      {"%2B49301234567", "0049301234567"},
      {"%2B490301234567", "0049301234567"},  // "%2B" gives "00490", whose 0 then goes
      {"+49 (30) 1234567", "+49 (30) 1234567"},
      {"0301200490567", "030120049567"},  // "00490" anywhere, not only as a prefix
      {"-/-/", ""},
      {"t-el:12", "12"},  // dashes go before "tel:" is looked for
      {"%2-B49", "0049"},
      {"0049000", "004900"},  // replaced once, left to right, no second pass
      {"%2b49", "%2b49"},
  };
  for (const auto& c : kCases) EXPECT_EQ(c.want, FixPhoneNumberFormat(c.in)) << c.in;
}

// Indentation and line breaks count too, so a mere change of layout in DialEnvelope fails here.
TEST(DialEnvelope, IsTheTr064DialActionByteForByte) {
  EXPECT_EQ(
      "<?xml version=\"1.0\"?>\n"
      "      <s:Envelope xmlns:s=\"http://schemas.xmlsoap.org/soap/envelope/\" "
      "s:encodingStyle=\"http://schemas.xmlsoap.org/soap/encoding/\">\n"
      "        <s:Body>\n"
      "          <u:X_AVM-DE_DialNumber xmlns:u=\"urn:dslforum-org:service:X_VoIP:1\">\n"
      "            <NewX_AVM-DE_PhoneNumber>**610</NewX_AVM-DE_PhoneNumber>\n"
      "          </u:X_AVM-DE_DialNumber>\n"
      "        </s:Body>\n"
      "      </s:Envelope>",
      DialEnvelope("**610"));
}

// Each character is escaped once, so the "&" of a written entity is not escaped again. The byte
// 0x01 comes out as the three UTF-8 bytes of U+FFFD.
TEST(DialEnvelope, WritesMarkupCharactersOfTheNumberAsEntities) {
  std::string envelope = DialEnvelope("1&2<3>\"'\x01");
  EXPECT_NE(std::string::npos,
            envelope.find(
                "<NewX_AVM-DE_PhoneNumber>1&amp;2&lt;3&gt;&quot;&apos;\xEF\xBF\xBD</NewX_AVM-DE_PhoneNumber>"))
      << envelope;
}

TEST(HandleCall, RejectsMissingNumbersAndOtherMethods) {
  struct Case {
    const char* method;
    http::Pairs query;
    http::Pairs form;
    const char* want;
  };
  // The PUT row carries a number in both places, so its refusal can only come from the method.
  const Case kCases[] = {
      {"GET", {}, {}, "Missing number"},
      {"GET", {{"number", ""}}, {{"number", ""}}, "Missing number"},
      {"POST", {}, {}, "Missing number"},
      // A GET reads only the URL query.
      {"GET", {}, {{"number", "123"}}, "Missing number"},
      {"PUT", {{"number", "123"}}, {{"number", "123"}}, "Only POST and GET requests allowed"},
  };
  // Declared before the Telephony object, as are the services, so both outlive it.
  TestNetwork network;
  support::TestServices ts;
  Telephony telephony(ts.Services(), network.Context());
  for (const auto& c : kCases) {
    http::Request request;
    request.method = c.method;
    request.query = c.query;
    request.form = c.form;
    http::Response response;
    telephony.HandleCall(request, response);
    EXPECT_EQ(400, response.status) << c.method;
    EXPECT_EQ(c.want, response.body) << c.method;
  }
}

}  // namespace
}  // namespace halvane::telephony
