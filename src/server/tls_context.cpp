#include "server/tls_context.h"

#include <openssl/ssl.h>

#include "platform/file_io.h"

namespace halvane::server {

namespace ssl = boost::asio::ssl;

namespace {

// The profile is set here, whatever the platform's OpenSSL configuration
// says: TLS 1.2 with forward-secret AEAD suites, and TLS 1.3.
constexpr char kTls12Suites[] =
    "ECDHE-ECDSA-AES128-GCM-SHA256:ECDHE-RSA-AES128-GCM-SHA256:ECDHE-ECDSA-AES256-GCM-SHA384:"
    "ECDHE-RSA-AES256-GCM-SHA384:ECDHE-ECDSA-CHACHA20-POLY1305:ECDHE-RSA-CHACHA20-POLY1305";
constexpr char kTls13Suites[] = "TLS_AES_128_GCM_SHA256:TLS_AES_256_GCM_SHA384:TLS_CHACHA20_POLY1305_SHA256";
constexpr char kGroups[] = "X25519:P-256:P-384";

std::unique_ptr<ssl::context> EmptyContext() {
  auto context = std::make_unique<ssl::context>(ssl::context::tls_server);
  SSL_CTX* native = context->native_handle();
  SSL_CTX_set_min_proto_version(native, TLS1_2_VERSION);
  SSL_CTX_set_max_proto_version(native, TLS1_3_VERSION);
  SSL_CTX_set_cipher_list(native, kTls12Suites);
  SSL_CTX_set_ciphersuites(native, kTls13Suites);
  SSL_CTX_set1_groups_list(native, kGroups);
  SSL_CTX_set_security_level(native, 2);
  // Our order of suites decides; renegotiation, which a peer could start
  // while a page waits for room to write, and compression are refused.
  SSL_CTX_set_options(native, SSL_OP_CIPHER_SERVER_PREFERENCE | SSL_OP_NO_RENEGOTIATION | SSL_OP_NO_COMPRESSION);
  // A resumed session is looked up in a small cache of our own instead of
  // being sealed into a ticket the client brings back: no ticket key lives in
  // the process, and resuming costs less. The local clients are a
  // workstation's browsers; one whose session fell out shakes hands in full.
  SSL_CTX_set_options(native, SSL_OP_NO_TICKET);
  SSL_CTX_set_session_cache_mode(native, SSL_SESS_CACHE_SERVER);
  SSL_CTX_sess_set_cache_size(native, kTlsSessionCacheSize);
  return context;
}

base::Status ReadPemFile(const std::string& what, const std::string& path, std::string* text) {
  if (path.empty()) return base::Status::Error(base::Code::kTls, "tls: no " + what + " file configured");
  base::Status read = platform::ReadFile(path, text);
  if (!read.ok()) return base::Status::Error(base::Code::kTls, "tls: " + read.text());
  return base::Status::Ok();
}

base::Status LoadKeyPair(ssl::context& context, const std::string& cert_file, const std::string& key_file) {
  std::string cert, key;
  base::Status status = ReadPemFile("certificate", cert_file, &cert);
  if (!status.ok()) return status;
  status = ReadPemFile("private key", key_file, &key);
  if (!status.ok()) return status;
  boost::system::error_code ec;
  context.use_certificate(boost::asio::buffer(cert), ssl::context::pem, ec);
  if (ec) return base::Status::Error(base::Code::kTls, "tls: certificate " + cert_file + ": " + ec.message());
  context.use_private_key(boost::asio::buffer(key), ssl::context::pem, ec);
  if (ec) return base::Status::Error(base::Code::kTls, "tls: private key " + key_file + ": " + ec.message());
  if (SSL_CTX_check_private_key(context.native_handle()) != 1) {
    return base::Status::Error(base::Code::kTls, "tls: private key does not match public key");
  }
  return base::Status::Ok();
}

}  // namespace

std::unique_ptr<ssl::context> MakeTlsContext(const std::string& cert_file, const std::string& key_file,
                                             base::Status* status) {
  std::unique_ptr<ssl::context> context = EmptyContext();
  *status = LoadKeyPair(*context, cert_file, key_file);
  // A half-loaded pair must not be served.
  if (!status->ok()) context = EmptyContext();
  return context;
}

}  // namespace halvane::server
