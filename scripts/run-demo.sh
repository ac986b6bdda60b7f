#!/usr/bin/env bash
# Installs what is missing, builds, and runs the program in the local demo
# profile under demo/ (a development CA, a certificate for localhost, its own
# home, application data, hosts file and settings file): first the simulator
# of the central services, which also serves the demo back-office page, and the
# stand-ins of IRIS.plus, Shopholidays and the FRITZ!Box, then the program in
# the foreground once they listen. Ctrl-C ends all of them.
# Arguments go to the program; HALVANE_DEMO_CENTRAL_PORT moves the simulator.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo -DHALVANE_CURL_PREFIX="$(bash scripts/build-curl.sh)" >/dev/null
cmake --build build -j "$(nproc)"

exec python3 tools/demo/launcher.py --profile "$PWD/demo" --binary "$PWD/build/halvane" \
  --central-port "${HALVANE_DEMO_CENTRAL_PORT:-14443}" -- "$@"
