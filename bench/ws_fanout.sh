#!/usr/bin/env bash
# Broadcast fan-out over wss: 50 pages on the program's browser channel, one
# of them publishing, against a hub on the Node.js "ws" package doing the
# same relay, in one run. Prints deliveries per second and the time until the
# last page has the last message for both, and their ratio.
# usage: bench/ws_fanout.sh [build dir] (default: build); PAGES, MESSAGES, WINDOW override.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
pages=${PAGES:-50} messages=${MESSAGES:-100000} window=${WINDOW:-200}
[[ -x "$build/halvane" ]] || { echo "no $build/halvane: build first" >&2; exit 1; }
if ! command -v node >/dev/null || ! command -v npm >/dev/null; then
  apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq nodejs npm >/dev/null
fi

work=$(mktemp -d)
pids=()
cleanup() { for p in "${pids[@]}"; do kill "$p" 2>/dev/null || true; done; rm -rf "$work"; }
trap cleanup EXIT

# A CA and a certificate for localhost, as the tests make them.
openssl req -x509 -newkey rsa:2048 -nodes -days 2 -subj "/CN=bench CA" -keyout "$work/ca.key" -out "$work/ca.pem" \
  -addext "basicConstraints=critical,CA:TRUE" -addext "keyUsage=critical,keyCertSign,cRLSign" 2>/dev/null
openssl req -newkey rsa:2048 -nodes -subj "/CN=localhost" -keyout "$work/key.pem" -out "$work/csr.pem" 2>/dev/null
printf 'subjectAltName=DNS:localhost,IP:127.0.0.1\nextendedKeyUsage=serverAuth\n' > "$work/ext"
openssl x509 -req -in "$work/csr.pem" -CA "$work/ca.pem" -CAkey "$work/ca.key" -CAcreateserial -days 2 \
  -extfile "$work/ext" -out "$work/cert.pem" 2>/dev/null

# The comparison package lives in the temporary directory only.
npm install --silent --no-audit --no-fund --prefix "$work/node" ws@8 >/dev/null
export NODE_PATH=$work/node/node_modules

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
wait_port() { for _ in $(seq 200); do (echo >"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return; sleep 0.05; done; exit 1; }

halvane_port=$(free_port)
mkdir -p "$work/home" "$work/appdata"
printf '[ports]\nlistening=1\nhttpsPort=%s\ntcpPort=%s\n' "$halvane_port" "$(free_port)" > "$work/home/halvane.ini"
printf '127.0.0.1 localhost\n' > "$work/hosts"
HOME=$work/home APPDATA=$work/appdata HOSTS_PATH=$work/hosts HALVANE_SETTINGS=$work/none.json \
  HALVANE_LOCAL_HOST=localhost HALVANE_CENTRAL_HOST=127.0.0.1:9 HALVANE_API_HOST=127.0.0.1:9 \
  HALVANE_TLS_CERT_FILE=$work/cert.pem HALVANE_TLS_KEY_FILE=$work/key.pem HALVANE_CA_FILE=$work/ca.pem \
  "$build/halvane" -disable-update-check >/dev/null 2>&1 &
halvane_pid=$!
pids+=($!)
wait_port "$halvane_port"

node_port=$(free_port)
node bench/ws_hub.js "$node_port" "$work/cert.pem" "$work/key.pem" >/dev/null &
node_pid=$!
pids+=($!)
wait_port "$node_port"

cpu_ticks() { awk '{print $14 + $15}' "/proc/$1/stat"; }
# run PORT HUB_PID: the client's JSON line with the hub's CPU seconds added.
run() {
  local before after
  before=$(cpu_ticks "$2")
  local line
  line=$(node ${NODE_CLIENT_FLAGS:-} bench/ws_fanout_client.js "wss://localhost:$1/ws" "$work/ca.pem" "$pages" "$messages" "$window")
  after=$(cpu_ticks "$2")
  echo "${line%\}},\"hub_cpu_seconds\":$(awk -v t=$((after - before)) -v hz="$(getconf CLK_TCK)" 'BEGIN { printf "%.2f", t / hz }')}"
}
ours=$(run "$halvane_port" "$halvane_pid")
theirs=$(run "$node_port" "$node_pid")
echo "halvane hub: $ours"
echo "node ws hub: $theirs"
python3 - "$ours" "$theirs" <<'PY'
import json, sys
ours, theirs = (json.loads(a) for a in sys.argv[1:])
print(f"ratio of deliveries per second: {ours['deliveries_per_second'] / theirs['deliveries_per_second']:.2f} (target >= 2)")
for name, r in (("halvane", ours), ("node ws", theirs)):
    print(f"{name} hub: {r['hub_cpu_seconds'] * 1e6 / (r['pages'] * r['messages']):.2f} CPU microseconds per delivery")
PY
