/*
 * Logs the warnings about the certificate in the slot, first in the caller's thread and then from
 * a timer. After that first check, rescheduling and closing both run on strand_, so closed_ needs
 * no lock. Each timer handler sets the next wait itself, so at most one is pending.
 */
#include "server/certificate_expiry.h"

#include <boost/asio/post.hpp>

#include "server/certificate_check.h"

namespace halvane::server {

namespace asio = boost::asio;

CertificateExpiry::CertificateExpiry(asio::io_context& io, log::Log& log,
                                     std::shared_ptr<const TlsContextSlot> slot, std::string host, Clock now)
    : log_(log),
      slot_(std::move(slot)),
      host_(std::move(host)),
      now_(std::move(now)),
      strand_(asio::make_strand(io)),
      timer_(strand_) {}

CertificateExpiry::~CertificateExpiry() { Stop(); }

void CertificateExpiry::Start() {
  Check();
  // The callback only posts Close, because the timer and closed_ may be touched on the strand
  // alone. When Join refuses, no timer is started.
  if (!activity_.Join(scheduled_, [this] { asio::post(strand_, [this] { Close(); }); })) return;
  asio::post(strand_, [this, hold = activity_.Hold()] { Schedule(); });
}

void CertificateExpiry::Stop() { activity_.Stop(); }

void CertificateExpiry::Check() {
  for (const base::Status& warning : CertificateWarnings(*slot_->Get(), host_, now_())) {
    log_.Problem(warning, {warning.text()});
  }
}

// On strand_. Each look takes the pair in use at that moment, replaced or not.
void CertificateExpiry::Schedule() {
  if (closed_) return;
  timer_.expires_after(kInterval);
  timer_.async_wait([this, hold = activity_.Hold()](boost::system::error_code ec) {
    if (ec || closed_) return;
    Check();
    Schedule();
  });
}

void CertificateExpiry::Close() {
  // Set before the cancel: a wait that has already completed runs its handler without an error
  // code, and only closed_ stops it there.
  closed_ = true;
  timer_.cancel();
  scheduled_.Leave();
}

}  // namespace halvane::server
