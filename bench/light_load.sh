#!/usr/bin/env bash
# Measures "/ping" over TLS under the light load of a workstation, beside
# nginx with one worker answering the same headers with the same certificate,
# interleaved in rounds: each round starts both servers afresh and gives each
# in turn one keep-alive connection sending GET /ping at 20/s and 5 new
# connections per second resuming a TLS session (one request each), first both
# at once, then each alone, then 20 s without a client. Prints the median of
# the rounds for each server: p50 and p99 latency of each load, server CPU and
# timeslices per request (schedstat of all its threads), and CPU and wake-ups
# per second when idle; then each ratio, as the median of the rounds' own
# ratios, and the targets.
#   bench/light_load.sh [path/to/halvane] [seconds per load] [rounds]
set -euo pipefail
cd "$(dirname "$0")/.."
binary=${1:-build/halvane}
seconds=${2:-20}
rounds=${3:-3}
idle_seconds=20
for tool in nginx openssl python3 curl; do
  command -v "$tool" >/dev/null || [[ -x /usr/sbin/$tool ]] || { echo "missing $tool (scripts/install-deps.sh --test)"; exit 1; }
done
nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)

source bench/common.sh

# The nginx of bench/https_ping.sh.
start_nginx() {
  nginx_port=$(free_port)
  cat >"$work/nginx.conf" <<CONF
worker_processes 1;
daemon off;
pid $work/nginx.pid;
error_log $work/nginx-error.log;
events { worker_connections 1024; }
http {
  access_log off;
  default_type text/plain;
  keepalive_requests 100000000;
  keepalive_timeout 300s;
  client_body_temp_path $work;
  proxy_temp_path $work;
  fastcgi_temp_path $work;
  uwsgi_temp_path $work;
  scgi_temp_path $work;
  server {
    listen 127.0.0.1:$nginx_port ssl;
    ssl_certificate $work/cert.pem;
    ssl_certificate_key $work/key.pem;
    # Both servers speak the same protocol: this nginx offers only TLS 1.2 by
    # default, whose resumption needs no key exchange and costs a third of
    # TLS 1.3's.
    ssl_protocols TLSv1.2 TLSv1.3;
    # The same answer as ours, byte for byte but for nginx's Server and Date.
    location = /ping {
      default_type "text/plain; charset=utf-8";
      add_header Access-Control-Allow-Origin "*" always;
      add_header Access-Control-Allow-Methods "POST, GET, OPTIONS, PUT, DELETE" always;
      add_header Access-Control-Allow-Headers "Accept, Content-Type, Content-Length, Accept-Encoding, X-CSRF-Token, Authorization, Auth-Token, X-Requested-With" always;
      add_header P3p 'CP="CURa ADMa DEVa PSAo PSDo OUR BUS UNI PUR INT DEM STA PRE COM NAV OTC NOI DSP COR"' always;
      return 200 "1.26";
    }
  }
}
CONF
  "$nginx_bin" -c "$work/nginx.conf" -p "$work" &
  nginx_pid=$!
  pids+=("$nginx_pid")
  wait_port "$nginx_port"
}

# A server's processes, comma-separated: the one started and its children (nginx's worker).
family() { { echo "$1"; pgrep -P "$1" || true; } | paste -sd ,; }

for round in $(seq "$rounds"); do
  start_halvane "$binary"
  start_nginx
  curl -sk "https://127.0.0.1:$https_port/ping" | grep -qx 1.26 || { echo "the program does not answer /ping"; exit 1; }
  curl -sk "https://127.0.0.1:$nginx_port/ping" | grep -qx 1.26 || { echo "nginx does not answer /ping"; exit 1; }
  sleep 1
  # Who goes first alternates, so that neither always meets a warmer machine.
  order=(halvane nginx)
  ((round % 2 == 0)) && order=(nginx halvane)
  for name in "${order[@]}"; do
    if [[ "$name" == halvane ]]; then port=$https_port pid=$halvane_pid
    else port=$nginx_port pid=$nginx_pid; fi
    python3 bench/light_load.py measure "$name" "$round" "$port" "$(family "$pid")" "$seconds" "$idle_seconds" \
      >>"$work/results"
  done
  kill "$halvane_pid" "$nginx_pid"
  wait "$halvane_pid" "$nginx_pid" 2>/dev/null || true
  echo "round $round of $rounds done" >&2
done

python3 bench/light_load.py report "$work/results" "$seconds" "$idle_seconds"
