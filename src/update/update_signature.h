#pragma once

#include <string>
#include <string_view>

#include "base/status.h"

namespace halvane::update {

// Checks that `signature` is the publisher's Ed25519 signature of
// `executable`: the raw 64 bytes, as "openssl pkeyutl -sign -rawin" writes
// them, verified against the PEM public key in `key_file`. Fails with a
// text that says why: a key that cannot be read or is no Ed25519 key, a
// signature of another size, or one that does not match.
base::Status VerifyUpdateSignature(std::string_view executable, std::string_view signature,
                                   const std::string& key_file);

}  // namespace halvane::update
