#!/usr/bin/env bash
# Builds the static Windows libraries the cross build links (OpenSSL, libcurl,
# GoogleTest) from Debian's source packages into a prefix under ~/.cache,
# keyed on the source versions and this script, and prints the prefix.
# A second run with the same key only prints it.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
triple=x86_64-w64-mingw32
export CC=$triple-gcc-posix CXX=$triple-g++-posix AR=$triple-ar RANLIB=$triple-ranlib RC=$triple-windres

source "$here/../source-build.sh"

ensure_deb_src
key=$(printf '%s\n' "$(source_versions openssl)" "$(source_versions curl)" "$(dpkg-query -W -f='${Version}' googletest)" "$(cat "$0" "$here/../source-build.sh" "$here/../../cmake/mingw-w64.cmake" | sha256sum)" |
      sha256sum | cut -c1-16)
enter_prefix halvane-windows "$key"
jobs=$(nproc)
{
  echo "building the Windows libraries into $prefix"
  fetch_source openssl
  fetch_source curl

  # OpenSSL's configuration folder lies where only administrators write, since
  # the library reads a configuration file from it.
  (cd openssl-*/ &&
   ./Configure mingw64 no-shared no-tests no-module --prefix="$prefix" --libdir=lib \
     "--openssldir=C:/Program Files/Common Files/SSL" >/dev/null &&
   make -j "$jobs" build_libs >/dev/null &&
   make install_dev >/dev/null)

  export HALVANE_WINDOWS_PREFIX=$prefix
  cmake_cross=(-DCMAKE_TOOLCHAIN_FILE="$here/../../cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release
               -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF)
  # HTTP only, on OpenSSL; Digest through curl's own code rather than SSPI.
  cmake -S curl-*/ -B curl-build "${cmake_cross[@]}" -DBUILD_CURL_EXE=OFF -DBUILD_TESTING=OFF \
    -DHTTP_ONLY=ON -DCURL_USE_OPENSSL=ON -DCURL_USE_SCHANNEL=OFF -DCURL_WINDOWS_SSPI=OFF \
    -DCURL_ZLIB=ON -DZLIB_LIBRARY=/usr/x86_64-w64-mingw32/lib/libz.a \
    -DZLIB_INCLUDE_DIR=/usr/x86_64-w64-mingw32/include -DUSE_LIBIDN2=OFF -DUSE_NGHTTP2=OFF -DCURL_USE_LIBSSH2=OFF -DENABLE_UNIX_SOCKETS=OFF \
    -DCURL_CA_BUNDLE=none -DCURL_CA_PATH=none -DENABLE_MANUAL=OFF -DOPENSSL_ROOT_DIR="$prefix" >/dev/null
  cmake --build curl-build -j "$jobs" >/dev/null
  cmake --install curl-build >/dev/null

  cmake -S /usr/src/googletest -B gtest-build "${cmake_cross[@]}" -DBUILD_GMOCK=ON >/dev/null
  cmake --build gtest-build -j "$jobs" >/dev/null
  cmake --install gtest-build >/dev/null
} >&2
finish_prefix
