#!/usr/bin/env bash
# Measures what idle peers cost the HTTPS listener: resident memory at start,
# per connection held idle after its TLS handshake, per connection whose
# handshake is pending (connected and silent; or silent after the start of a
# ClientHello), and 30 s after a burst of connections (one /ping each) is
# released.
#   bench/https_idle_memory.sh [path/to/halvane] [connections] [settle seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
binary=${1:-build/halvane}
count=${2:-1000}
settle=${3:-30}
for tool in openssl python3; do
  command -v "$tool" >/dev/null || { echo "missing $tool"; exit 1; }
done

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
wait_port() {
  for _ in $(seq 200); do
    (echo >"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0
    sleep 0.05
  done
  echo "port $1 did not open"; exit 1
}

openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=localhost \
  -addext subjectAltName=DNS:localhost,IP:127.0.0.1 -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null

# Both sides hold `count` descriptors and more.
ulimit -n "$(ulimit -Hn)"
mkdir -p "$work/home" "$work/appdata"
echo "127.0.0.1 localhost" >"$work/hosts"

# Each step gets a fresh program, so that no step reuses memory another freed.
run_step() {
  local https_port halvane_pid
  https_port=$(free_port)
  printf '[ports]\nlistening=1\nhttpsPort=%s\ntcpPort=%s\n' "$https_port" "$(free_port)" >"$work/home/halvane.ini"
  env -i PATH="$PATH" HOME="$work/home" APPDATA="$work/appdata" HOSTS_PATH="$work/hosts" \
    HALVANE_SETTINGS="$work/none.json" HALVANE_CENTRAL_HOST=127.0.0.1:9 \
    HALVANE_TLS_CERT_FILE="$work/cert.pem" HALVANE_TLS_KEY_FILE="$work/key.pem" \
    "$binary" -disable-update-check >"$work/halvane.out" 2>&1 &
  halvane_pid=$!
  pids+=("$halvane_pid")
  wait_port "$https_port"
  sleep 1
  python3 bench/idle_connections.py "$halvane_pid" "$https_port" "$count" "$1" "$settle"
  kill "$halvane_pid"
  wait "$halvane_pid" 2>/dev/null || true
}

for step in start handshaken no-hello hello-cut burst; do run_step "$step"; done
