#!/usr/bin/env bash
# Builds libcurl for this machine from Debian's curl sources: static, HTTP and
# HTTPS only, on the system's OpenSSL and zlib, into a prefix under ~/.cache
# keyed on the source versions and this script, and prints the prefix. The
# program then maps none of the libraries of the protocols it never speaks.
# A second run with the same key only prints it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/source-build.sh"

ensure_deb_src
key=$(printf '%s\n' "$(source_versions curl)" "$(dpkg-query -W -f='${Version}' libssl-dev gcc)" \
        "$(cat "$0" "$here/source-build.sh" | sha256sum)" | sha256sum | cut -c1-16)
enter_prefix halvane-curl "$key"
{
  echo "building libcurl into $prefix"
  fetch_source curl
  # The trust roots where Debian's own libcurl looks for them.
  cmake -S curl-*/ -B curl-build -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    -DCMAKE_POSITION_INDEPENDENT_CODE=ON -DBUILD_SHARED_LIBS=OFF -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF \
    -DENABLE_MANUAL=OFF -DHTTP_ONLY=ON -DCURL_USE_OPENSSL=ON -DCURL_ZLIB=ON -DCURL_BROTLI=OFF -DCURL_ZSTD=OFF \
    -DUSE_NGHTTP2=OFF -DUSE_LIBIDN2=OFF -DCURL_USE_LIBSSH2=OFF -DCURL_USE_GSSAPI=OFF -DUSE_LIBRTMP=OFF \
    -DCURL_CA_BUNDLE=/etc/ssl/certs/ca-certificates.crt -DCURL_CA_PATH=/etc/ssl/certs >/dev/null
  cmake --build curl-build -j "$(nproc)" >/dev/null
  cmake --install curl-build >/dev/null
} >&2
finish_prefix
