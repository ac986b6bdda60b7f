/*
 * Builds a self-signed P-256 certificate in memory with OpenSSL and returns it and its private key
 * as PEM text. The fields and the extension are filled in first, then signed, and both objects are
 * written to memory BIOs. A checked step that fails prints its name and aborts.
 */
#include "support/test_certificate.h"

#include <cstdio>
#include <cstdlib>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace halvane::support {
namespace {

void Check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "test certificate: %s failed\n", what);
  std::abort();
}

std::string Drain(BIO* bio) {
  char* data = nullptr;
  // The pointer refers to the BIO's own memory, so the text is copied before the BIO is freed.
  long size = BIO_get_mem_data(bio, &data);
  std::string text(data, static_cast<size_t>(size));
  BIO_free(bio);
  return text;
}

}  // namespace

TestCertificate MakeTestCertificate(const std::string& host,
                                    std::optional<std::chrono::system_clock::time_point> not_after) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  Check(key != nullptr, "EVP_EC_gen");
  X509* cert = X509_new();
  // Versions count from zero, so 2 means X.509 v3, the version that allows extensions.
  X509_set_version(cert, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
  if (not_after) {
    // Valid for the year before its end, whenever that is.
    time_t end = std::chrono::system_clock::to_time_t(*not_after);
    Check(ASN1_TIME_set(X509_getm_notBefore(cert), end - 365 * 24 * 3600) != nullptr, "not before");
    Check(ASN1_TIME_set(X509_getm_notAfter(cert), end) != nullptr, "not after");
  } else {
    // Starting an hour in the past tolerates a clock that runs slightly behind.
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 24 * 3600);
  }
  X509_set_pubkey(cert, key);
  X509_NAME* name = X509_get_subject_name(cert);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(host.c_str()), -1,
                             -1, 0);
  X509_set_issuer_name(cert, name);
  X509_EXTENSION* san = X509V3_EXT_conf_nid(nullptr, nullptr, NID_subject_alt_name, ("DNS:" + host).c_str());
  Check(san != nullptr && X509_add_ext(cert, san, -1) == 1, "subjectAltName");
  X509_EXTENSION_free(san);
  // The signature covers the fields set above, so it comes after them; success returns its length,
  // hence the test for above zero.
  Check(X509_sign(cert, key, EVP_sha256()) > 0, "X509_sign");

  BIO* cert_bio = BIO_new(BIO_s_mem());
  BIO* key_bio = BIO_new(BIO_s_mem());
  Check(PEM_write_bio_X509(cert_bio, cert) == 1, "PEM_write_bio_X509");
  Check(PEM_write_bio_PrivateKey(key_bio, key, nullptr, nullptr, 0, nullptr, nullptr) == 1,
        "PEM_write_bio_PrivateKey");
  X509_free(cert);
  EVP_PKEY_free(key);
  return {Drain(cert_bio), Drain(key_bio)};
}

}  // namespace halvane::support
