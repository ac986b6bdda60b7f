#pragma once

#include <optional>
#include <string>

namespace halvane::platform {

// The proxy that a Windows proxy setting gives for `url`, for libcurl's proxy
// option. Kept free of system calls so that every platform tests it.
// `proxies` holds entries separated by ';' or blanks: "host:port" serves every
// scheme, "<scheme>=host:port" one scheme ("http", "https") and "socks=" is a
// SOCKS 4 proxy for schemes without an entry; the first entry that fits wins.
// `bypass` holds host patterns separated by ';' or blanks, '*' matching any
// run of characters, letter case ignored; "<local>" matches names without a
// dot. Loopback names and addresses always go direct, as on Windows.
// Returns nullopt for a direct connection.
std::optional<std::string> PickProxy(const std::string& url, const std::string& proxies,
                                     const std::string& bypass);

}  // namespace halvane::platform
