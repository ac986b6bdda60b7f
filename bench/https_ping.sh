#!/usr/bin/env bash
# Measures "/ping" over TLS against nginx with one worker answering the same
# 4-byte body with the same certificate, interleaved in one run: each round
# starts both servers afresh and loads each in turn (wrk, 2 threads, 50
# connections), first with keep-alive connections, then with a new connection
# per request. Prints the median of the rounds for each server: requests/s,
# server CPU per request (user + system time of all its processes, from
# /proc), p99 latency, resident memory idle after the start and idle after the
# load; then each ratio, as the median of the rounds' own ratios.
#   bench/https_ping.sh [path/to/halvane] [seconds per load] [rounds]
set -euo pipefail
cd "$(dirname "$0")/.."
binary=${1:-build/halvane}
seconds=${2:-10}
rounds=${3:-3}
for tool in wrk nginx openssl python3 curl; do
  command -v "$tool" >/dev/null || [[ -x /usr/sbin/$tool ]] || { echo "missing $tool (scripts/install-deps.sh --test)"; exit 1; }
done
ticks=$(getconf CLK_TCK)

source bench/common.sh

# A server's processes: the one started and its children (nginx's worker).
family() { echo "$1" $(pgrep -P "$1" || true); }
cpu_ticks() { for p in $(family "$1"); do awk '{print $14 + $15}' "/proc/$p/stat"; done | awk '{s += $1} END {print s}'; }
rss_kib() { for p in $(family "$1"); do awk '/^VmRSS:/ {print $2}' "/proc/$p/status"; done | awk '{s += $1} END {print s}'; }
# p99 from wrk --latency, in ms.
p99_ms() {
  awk '$1 == "99%" { v = $2; if (v ~ /us$/) v = v / 1000; else if (v ~ /ms$/) v = v + 0; else if (v ~ /s$/) v = v * 1000; print v }' "$1"
}
requests() { awk '/requests in/ {print $1}' "$1"; }

# load NAME PID PORT MODE ROUND: one wrk run; appends "rate cpu_us p99_ms" to $work/NAME.MODE.
load() {
  local name=$1 pid=$2 port=$3 mode=$4 out="$work/$1.$4.$5.wrk" header=()
  [[ "$mode" == new ]] && header=(-H "Connection: close")
  local before after
  before=$(cpu_ticks "$pid")
  wrk -t2 -c50 -d"${seconds}s" --latency "${header[@]}" "https://127.0.0.1:$port/ping" >"$out"
  after=$(cpu_ticks "$pid")
  local n
  n=$(requests "$out")
  awk -v n="$n" -v s="$seconds" -v c=$((after - before)) -v hz="$ticks" -v p="$(p99_ms "$out")" \
    'BEGIN { printf "%.0f %.1f %.2f\n", n / s, c / hz * 1e6 / n, p }' >>"$work/$name.$mode"
}

for round in $(seq "$rounds"); do
  start_both "$binary"
  echo "$(rss_kib "$halvane_pid") $(rss_kib "$nginx_pid")" >>"$work/rss.start"
  # Who goes first alternates, so that neither always meets a warmer machine.
  order=(halvane nginx)
  ((round % 2 == 0)) && order=(nginx halvane)
  for mode in keep new; do
    for name in "${order[@]}"; do
      if [[ "$name" == halvane ]]; then load halvane "$halvane_pid" "$https_port" "$mode" "$round"
      else load nginx "$nginx_pid" "$nginx_port" "$mode" "$round"; fi
    done
  done
  sleep 2
  echo "$(rss_kib "$halvane_pid") $(rss_kib "$nginx_pid")" >>"$work/rss.loaded"
  kill "$halvane_pid" "$nginx_pid"
  wait "$halvane_pid" "$nginx_pid" 2>/dev/null || true
  echo "round $round of $rounds done" >&2
done

# median FILE COLUMN
median() { awk -v c="$2" '{print $c}' "$1" | sort -g | awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'; }

echo "median of $rounds rounds, ${seconds} s per load, wrk -t2 -c50; ratio: median of the rounds' ratios"
printf '%-34s %12s %12s %8s\n' "" halvane nginx ratio
# paired_ratio OURS_FILE THEIRS_FILE COLUMN: the median of the rounds' own ratios. The two
# loads of a round run back to back, so a host that drifts between rounds cancels out.
paired_ratio() {
  paste -d ' ' "$1" "$2" | awk -v c="$3" -v n="$(head -n 1 "$1" | wc -w)" '{print $c / $(n + c)}' | sort -g |
    awk '{v[NR] = $1} END {print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2}'
}
row() {  # row LABEL OURS THEIRS FORMAT RATIO
  awk -v l="$1" -v a="$2" -v b="$3" -v f="$4" -v r="$5" 'BEGIN { printf "%-34s " f " " f " %8.2f\n", l, a, b, r }'
}
for mode in keep new; do
  what="keep-alive"
  [[ "$mode" == new ]] && what="new connection"
  labels=("$what requests/s" "$what CPU per request (us)" "$what p99 latency (ms)")
  formats=("%12.0f" "%12.1f" "%12.2f")
  for column in 1 2 3; do
    row "${labels[column - 1]}" "$(median "$work/halvane.$mode" "$column")" "$(median "$work/nginx.$mode" "$column")" \
      "${formats[column - 1]}" "$(paired_ratio "$work/halvane.$mode" "$work/nginx.$mode" "$column")"
  done
done
for when in start loaded; do
  label="idle RSS after start (MiB)"
  [[ "$when" == loaded ]] && label="idle RSS after load (MiB)"
  awk '{print $1}' "$work/rss.$when" >"$work/rss.$when.halvane"
  awk '{print $2}' "$work/rss.$when" >"$work/rss.$when.nginx"
  row "$label" "$(median "$work/rss.$when" 1 | awk '{print $1 / 1024}')" \
    "$(median "$work/rss.$when" 2 | awk '{print $1 / 1024}')" "%12.1f" \
    "$(paired_ratio "$work/rss.$when.halvane" "$work/rss.$when.nginx" 1)"
done
echo "targets: keep-alive requests/s ratio >= 0.80; resident memory ratio <= 1.00 (CPU per request: bench/light_load.sh)"
