#!/usr/bin/env bash
# Installs what is missing, builds, makes the local demo profile under demo/
# (a development CA, a certificate for localhost, its own home, application
# data and hosts file) and runs the program in the foreground against a local
# simulator of the central services. Ctrl-C ends both.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build -j "$(nproc)"

demo=$PWD/demo
mkdir -p "$demo/home" "$demo/appdata"
if [[ ! -f "$demo/localhost.pem" ]]; then
  openssl req -x509 -newkey rsa:2048 -nodes -days 365 -subj "/CN=halvane demo CA" \
    -keyout "$demo/ca.key" -out "$demo/ca.pem" \
    -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
  openssl req -newkey rsa:2048 -nodes -subj "/CN=localhost" \
    -keyout "$demo/localhost.key" -out "$demo/localhost.csr" 2>/dev/null
  printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\nkeyUsage=digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n' \
    > "$demo/localhost.ext"
  openssl x509 -req -in "$demo/localhost.csr" -CA "$demo/ca.pem" -CAkey "$demo/ca.key" -CAcreateserial \
    -days 365 -extfile "$demo/localhost.ext" -out "$demo/localhost.pem" 2>/dev/null
fi
[[ -f "$demo/hosts" ]] || printf '127.0.0.1 localhost\n' > "$demo/hosts"

simulator_port=${HALVANE_DEMO_CENTRAL_PORT:-14443}
python3 tools/demo/central_simulator.py "$simulator_port" "$demo/localhost.pem" "$demo/localhost.key" \
  2> "$demo/central-simulator.log" &
simulator=$!
trap 'kill $simulator 2>/dev/null || true' EXIT

export HOME=$demo/home APPDATA=$demo/appdata HOSTS_PATH=$demo/hosts
export HALVANE_SETTINGS=$demo/settings.json
export HALVANE_LOCAL_HOST=localhost HALVANE_IRISPLUS_HOST=irisplus.localhost
export HALVANE_TLS_CERT_FILE=$demo/localhost.pem HALVANE_TLS_KEY_FILE=$demo/localhost.key
export HALVANE_CA_FILE=$demo/ca.pem
export HALVANE_CENTRAL_HOST=localhost:$simulator_port HALVANE_API_HOST=localhost:$simulator_port
echo "halvane demo: log in $HOME/halvane.log; https://localhost:14999/ping (CA: $demo/ca.pem)"
build/halvane "$@"
