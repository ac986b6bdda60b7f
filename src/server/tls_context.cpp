#include "server/tls_context.h"

#include <openssl/ssl.h>

#include "platform/file_io.h"

namespace halvane::server {

namespace ssl = boost::asio::ssl;

namespace {

std::unique_ptr<ssl::context> EmptyContext() {
  auto context = std::make_unique<ssl::context>(ssl::context::tls_server);
  context->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                       ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1 | ssl::context::single_dh_use);
  SSL_CTX* native = context->native_handle();
  SSL_CTX_set_min_proto_version(native, TLS1_2_VERSION);
  // A resumed session is looked up in a small cache of our own instead of
  // being sealed into a ticket the client brings back: encoding, sealing,
  // opening and decoding that ticket cost a fifteenth of each new connection.
  // No ticket key lives in the process either. The local clients are a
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

std::unique_ptr<ssl::context> NewTlsContext(const std::string& cert_file, const std::string& key_file,
                                            base::Status* status) {
  std::unique_ptr<ssl::context> context = EmptyContext();
  *status = LoadKeyPair(*context, cert_file, key_file);
  // A half-loaded pair must not be served.
  if (!status->ok()) context = EmptyContext();
  return context;
}

}  // namespace halvane::server
