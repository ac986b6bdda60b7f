#!/usr/bin/env bash
# Measures "/ping" over TLS with keep-alive connections (wrk, 2 threads, 50
# connections) against nginx with one worker answering the same 4-byte body
# with the same certificate, in one run; prints both rates, their ratio and
# the program's resident memory when idle.
#   bench/https_ping.sh [path/to/halvane] [seconds]
set -euo pipefail
cd "$(dirname "$0")/.."
binary=${1:-build/halvane}
seconds=${2:-10}
for tool in wrk nginx openssl python3; do
  command -v "$tool" >/dev/null || [[ -x /usr/sbin/$tool ]] || { echo "missing $tool (scripts/install-deps.sh --test)"; exit 1; }
done
nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)

source bench/common.sh
rate() { awk '/Requests\/sec:/ {print $2}' "$1"; }

# The program, on ports of its own, without central services or update check.
start_halvane "$binary"
sleep 1
idle_kib=$(awk '/^VmRSS:/ {print $2}' "/proc/$halvane_pid/status")
idle_anon_kib=$(awk '/^RssAnon:/ {print $2}' "/proc/$halvane_pid/status")
idle_file_kib=$(awk '/^RssFile:/ {print $2}' "/proc/$halvane_pid/status")

# nginx, one worker, the same body and certificate.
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
    location = /ping { return 200 "1.26"; }
  }
}
CONF
"$nginx_bin" -c "$work/nginx.conf" -p "$work" &
pids+=("$!")
wait_port "$nginx_port"

curl -sk "https://127.0.0.1:$https_port/ping" | grep -qx 1.26 || { echo "the program does not answer /ping"; exit 1; }
curl -sk "https://127.0.0.1:$nginx_port/ping" | grep -qx 1.26 || { echo "nginx does not answer /ping"; exit 1; }

wrk -t2 -c50 -d"${seconds}s" "https://127.0.0.1:$https_port/ping" >"$work/halvane.wrk"
wrk -t2 -c50 -d"${seconds}s" "https://127.0.0.1:$nginx_port/ping" >"$work/nginx.wrk"
loaded_kib=$(awk '/^VmRSS:/ {print $2}' "/proc/$halvane_pid/status")

ours=$(rate "$work/halvane.wrk")
theirs=$(rate "$work/nginx.wrk")
echo "halvane /ping:        $ours requests/s"
echo "nginx (1 worker):     $theirs requests/s"
awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "ratio halvane/nginx:  %.2f (target >= 1.00)\n", a / b }'
awk -v k="$idle_kib" -v a="$idle_anon_kib" -v f="$idle_file_kib" \
  'BEGIN { printf "idle resident memory: %.1f MiB (target < 10 MiB): %.1f MiB anonymous, %.1f MiB mapped files\n", k / 1024, a / 1024, f / 1024 }'
awk -v k="$loaded_kib" 'BEGIN { printf "resident after load:  %.1f MiB\n", k / 1024 }'
