/*
 * Collects the facts of a loaded certificate as plain text and values. FactsOf borrows the X509
 * from the context, reads its subject and alternative names through OpenSSL, and takes the expiry
 * and the host verdict from the certificate_check functions. The helpers copy what they read into
 * strings, so the result does not depend on the context's lifetime.
 */
#include "server/certificate_facts.h"

#include <cstdio>
#include <memory>
#include <string>

#include <openssl/bio.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include "base/utc_time.h"

namespace halvane::server {

namespace {

// The length is passed explicitly because ASN.1 string data may hold zero bytes and need not end
// in one.
std::string Text(const ASN1_STRING* text) {
  return {reinterpret_cast<const char*>(ASN1_STRING_get0_data(text)),
          static_cast<size_t>(ASN1_STRING_length(text))};
}

// Gives the name in RFC 2253 form, its parts joined by commas with the last one first, or an empty
// string when OpenSSL fails.
std::string SubjectOf(X509* certificate) {
  std::unique_ptr<BIO, decltype(&BIO_free)> out(BIO_new(BIO_s_mem()), BIO_free);
  if (out == nullptr ||
      X509_NAME_print_ex(out.get(), X509_get_subject_name(certificate), 0, XN_FLAG_RFC2253) < 0) {
    return "";
  }
  char* data = nullptr;
  long size = BIO_get_mem_data(out.get(), &data);
  // The bytes belong to the BIO; the string copies them before `out` frees it.
  return {data, static_cast<size_t>(size)};
}

// An IPv4 or IPv6 address of an alternative name, as text.
std::string AddressText(const ASN1_OCTET_STRING* address) {
  const unsigned char* bytes = ASN1_STRING_get0_data(address);
  int size = ASN1_STRING_length(address);
  std::string text;
  char part[8];
  if (size == 4) {
    for (int i = 0; i < 4; ++i) text += (i ? "." : "") + std::to_string(bytes[i]);
  } else if (size == 16) {
    for (int i = 0; i < 16; i += 2) {
      // Each pair of bytes makes one group in hex, without leading zeros and without shortening
      // runs of zeros: the loopback address becomes 0:0:0:0:0:0:0:1. The longest part, a colon and
      // four digits, takes 6 bytes with its terminator.
      std::snprintf(part, sizeof part, "%s%x", i ? ":" : "", (bytes[i] << 8) | bytes[i + 1]);
      text += part;
    }
  }
  return text;
}

std::vector<std::string> AlternativeNamesOf(X509* certificate) {
  std::vector<std::string> names;
  auto* alternatives =
      static_cast<GENERAL_NAMES*>(X509_get_ext_d2i(certificate, NID_subject_alt_name, nullptr, nullptr));
  // Without the extension `alternatives` is null; its count is then -1, so the loop is skipped,
  // and the free below accepts null. Names of other types, such as e-mail addresses, are left out.
  for (int i = 0; i < sk_GENERAL_NAME_num(alternatives); ++i) {
    const GENERAL_NAME* name = sk_GENERAL_NAME_value(alternatives, i);
    if (name->type == GEN_DNS) names.push_back("DNS:" + Text(name->d.dNSName));
    if (name->type == GEN_IPADD) names.push_back("IP:" + AddressText(name->d.iPAddress));
  }
  GENERAL_NAMES_free(alternatives);
  return names;
}

}  // namespace

std::optional<CertificateFacts> FactsOf(boost::asio::ssl::context& context, const std::string& host,
                                        std::chrono::system_clock::time_point now) {
  // A get0 call passes no ownership, so the certificate must not be freed here.
  X509* certificate = SSL_CTX_get0_certificate(context.native_handle());
  std::optional<Expiry> expiry = ExpiryOf(context, now);
  if (certificate == nullptr || !expiry) return std::nullopt;
  CertificateFacts facts;
  facts.subject = SubjectOf(certificate);
  facts.alternative_names = AlternativeNamesOf(certificate);
  facts.not_after = base::FormatUtc(expiry->end);
  facts.expiry = *expiry;
  if (base::Status status = CheckHost(context, host); !status.ok()) facts.host_problem = status.text();
  return facts;
}

}  // namespace halvane::server
