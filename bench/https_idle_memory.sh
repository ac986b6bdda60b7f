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

source bench/common.sh

# Both sides hold `count` descriptors and more.
ulimit -n "$(ulimit -Hn)"

# Each step gets a fresh program, so that no step reuses memory another freed.
run_step() {
  start_halvane "$binary"
  sleep 1
  python3 bench/idle_connections.py "$halvane_pid" "$https_port" "$count" "$1" "$settle"
  kill "$halvane_pid"
  wait "$halvane_pid" 2>/dev/null || true
}

for step in start handshaken no-hello hello-cut burst; do run_step "$step"; done
