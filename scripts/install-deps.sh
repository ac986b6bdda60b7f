#!/usr/bin/env bash
# Installs the Debian packages that building, running and testing need; only
# what is missing, so a second call is quick.
set -euo pipefail

PACKAGES=(
  build-essential cmake pkg-config ccache
  libboost1.81-dev libssl-dev libcurl4-openssl-dev nlohmann-json3-dev
  # The program's own libcurl is built from Debian's sources (scripts/build-curl.sh).
  dpkg-dev zlib1g-dev
  libgtest-dev libgmock-dev googletest
  libayatana-appindicator3-dev
  openssl curl python3 python3-pytest python3-websockets
)
# The Windows build: cross compilers, zlib for them, source packages of the
# libraries built for Windows, Wine to run the tests, the MSI tools.
if [[ "${1:-}" == "--windows" ]]; then
  PACKAGES+=(g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64
             libz-mingw-w64-dev dpkg-dev wine wine64 msitools wixl xvfb)
fi
# Tools that only the tests and benchmarks use.
if [[ "${1:-}" == "--test" || "${1:-}" == "--windows" ]]; then
  PACKAGES+=(clang libclang-rt-14-dev)
  # The format and naming checks of scripts/check_style.sh.
  PACKAGES+=(clang-format clang-tidy)
  # A web server with Digest authentication, the peer of the dial request's interoperability test.
  PACKAGES+=(lighttpd)
  # Resource compiler and linkers that make small PE files for the version reader's tests.
  PACKAGES+=(binutils-mingw-w64-x86-64 binutils-mingw-w64-i686)
  # A real browser for the cross-origin page test; load generator and reference server of bench/https_ping.sh.
  PACKAGES+=(chromium wrk nginx-light)
  # A virtual display for the desktop tray test.
  PACKAGES+=(xvfb)
fi

missing=()
for p in "${PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  echo "installing: ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
