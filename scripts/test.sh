#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test with CTest.
#   scripts/test.sh               the whole suite (build/)
#   scripts/test.sh --sanitizers  the suite under AddressSanitizer and
#                                 UndefinedBehaviorSanitizer (build-asan/), then
#                                 the concurrent parts under ThreadSanitizer (build-tsan/),
#                                 then clang's lock analysis over the program and the
#                                 test fakes and short libFuzzer runs (build-fuzz/)
#   scripts/test.sh --windows     the Windows build (build-win/): the libraries it links,
#                                 cross-built once into ~/.cache; the unit tests, the
#                                 black-box core and the installer under Wine
#   scripts/test.sh --windows-build  only builds what --windows tests
set -euo pipefail
cd "$(dirname "$0")/.."
if [[ "${1:-}" == --windows* ]]; then
  bash scripts/install-deps.sh --windows
else
  bash scripts/install-deps.sh --test
fi

jobs=$(nproc)
# Objects compiled in another checkout of the same sources are reused.
export CCACHE_BASEDIR=$PWD CCACHE_NOHASHDIR=1

if [[ "${1:-}" != --windows* ]]; then
  curl_prefix=$(bash scripts/build-curl.sh)
fi

build() {  # build DIR [cmake options...]
  local dir=$1
  shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHALVANE_CURL_PREFIX="$curl_prefix" "$@" >/dev/null
  cmake --build "$dir" -j "$jobs"
}

if [[ "${1:-}" == "--sanitizers" ]]; then
  build build-asan -DHALVANE_SANITIZE=address,undefined
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    ctest --test-dir build-asan --output-on-failure -j "$jobs"
  cmake -S . -B build-tsan -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHALVANE_CURL_PREFIX="$curl_prefix" \
    -DHALVANE_SANITIZE=thread >/dev/null
  cmake --build build-tsan -j "$jobs" --target concurrent_tests
  TSAN_OPTIONS=halt_on_error=1:second_deadlock_stack=1 \
    ctest --test-dir build-tsan --output-on-failure -j "$jobs" -L concurrent
  # The clang build compiles every file that holds a lock (the program, the desktop
  # tray module it depends on, the test fakes) with the lock analysis, whose
  # findings fail the build; the fuzzers come from the same build.
  cmake -S . -B build-fuzz -DCMAKE_CXX_COMPILER=clang++ -DHALVANE_FUZZ=ON -DHALVANE_CURL_PREFIX="$curl_prefix" \
    -DCMAKE_CXX_FLAGS="-Wthread-safety -Werror" >/dev/null
  cmake --build build-fuzz -j "$jobs" --target fuzzers halvane halvane_test_support
  for fuzzer in build-fuzz/*_fuzz; do
    log="$fuzzer.log"
    "$fuzzer" -max_total_time=20 -artifact_prefix=build-fuzz/ 2>"$log" || { tail -n 40 "$log"; exit 1; }
    echo "$(basename "$fuzzer"): $(grep -o 'Done [0-9]* runs' "$log")"
  done
elif [[ "${1:-}" == --windows* ]]; then
  HALVANE_WINDOWS_PREFIX=$(bash scripts/windows/build-deps.sh)
  export HALVANE_WINDOWS_PREFIX
  # The program and the packages are signed with a throwaway certificate and
  # checked against its root, so that a broken signing step fails here.
  signing=$PWD/build-win/code-signing
  bash scripts/windows/code-signing-test.sh make "$signing"
  # Release: debug information would make the objects and the links several times bigger.
  cmake -S . -B build-win -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/mingw-w64.cmake" -DCMAKE_BUILD_TYPE=Release \
    -DHALVANE_SIGN_CERT="$signing/publisher.pem" -DHALVANE_SIGN_KEY="$signing/publisher.key" \
    -DHALVANE_SIGN_VERIFY_CA="$signing/root.pem" >/dev/null
  cmake --build build-win -j "$jobs"
  version=$(sed -n 's/^project(halvane VERSION \([0-9]*\.[0-9]*\).*/\1/p' CMakeLists.txt)
  bash scripts/windows/code-signing-test.sh verify "$signing" build-win/msi-stage/halvane.exe \
    "build-win/halvane-$version.0.msi" build-win/msi-test/halvane-earlier.msi
  [[ "$1" == --windows-build ]] && exit 0
  bash scripts/windows/wine-session.sh start
  trap 'bash scripts/windows/wine-session.sh stop' EXIT
  # A test that fails under Wine gets one more run; both runs show in the output.
  # Under load Wine now and then ends a process without a line of output or
  # stalls one; the same test run again has never shown it.
  ctest --test-dir build-win --output-on-failure -j "$jobs" --repeat until-pass:2
else
  build build
  ctest --test-dir build --output-on-failure -j "$jobs"
  # Format and naming; the naming half runs clang-tidy over build/'s compile database.
  bash scripts/check_style.sh build
fi
