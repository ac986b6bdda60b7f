#pragma once

namespace halvane::platform {

// Whether outgoing TLS also trusts the roots of the system's own certificate
// store, read at each connection: true on Windows, where no CA bundle file
// exists; false on POSIX, where the CA bundle file holds the system's roots.
bool UseSystemCertificates();

}  // namespace halvane::platform
