#pragma once

#include <memory>
#include <string>

#include <boost/asio/ssl/context.hpp>

#include "base/mutex.h"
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
std::unique_ptr<boost::asio::ssl::context> MakeTlsContext(const std::string& cert_file,
                                                          const std::string& key_file, base::Status* status);

// The TLS context that new connections are made with. A connection keeps the
// context it took; a replaced one goes when its last connection has ended.
// Thread-safe.
class TlsContextSlot {
 public:
  explicit TlsContextSlot(std::shared_ptr<boost::asio::ssl::context> context) : context_(std::move(context)) {}
  TlsContextSlot(const TlsContextSlot&) = delete;
  TlsContextSlot& operator=(const TlsContextSlot&) = delete;

  std::shared_ptr<boost::asio::ssl::context> Get() const {
    base::MutexLock lock(&mutex_);
    return context_;
  }

  void Set(std::shared_ptr<boost::asio::ssl::context> context) {
    base::MutexLock lock(&mutex_);
    context_ = std::move(context);
  }

 private:
  mutable base::Mutex mutex_;
  std::shared_ptr<boost::asio::ssl::context> context_ GUARDED_BY(mutex_);
};

}  // namespace halvane::server
