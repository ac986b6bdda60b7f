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

source bench/common.sh

# A server's processes, comma-separated: the one started and its children (nginx's worker).
family() { { echo "$1"; pgrep -P "$1" || true; } | paste -sd ,; }

for round in $(seq "$rounds"); do
  start_both "$binary"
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
