#pragma once

#include <memory>
#include <string>

#include <boost/asio/ssl/context.hpp>

#include "base/status.h"

namespace halvane::server {

// Sessions kept for resumption; the oldest goes when a new one would exceed it.
inline constexpr long kTlsSessionCacheSize = 128;

// The server's TLS context: TLS 1.2 with ECDHE and AEAD suites, or TLS 1.3,
// the server's preference deciding, no renegotiation, no compression; one
// certificate and its key from PEM files, no client certificates, sessions
// resumed from a cache of `kTlsSessionCacheSize`. When the key pair cannot be built
// (file missing, bad PEM, key not matching) the error is returned in
// `status` and the context has no certificate, so every handshake fails.
std::unique_ptr<boost::asio::ssl::context> NewTlsContext(const std::string& cert_file, const std::string& key_file,
                                                         base::Status* status);

}  // namespace halvane::server
