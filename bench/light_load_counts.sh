#!/usr/bin/env bash
# The light load's costs as counts that do not depend on what else the machine
# does: for the program and for a one-process nginx answering the same /ping
# with the same certificate, the user-space instructions (callgrind) and the
# system calls (strace) per keep-alive request and per resumed new connection.
# CPU time on a shared machine varies by tens of per cent from run to run;
# these counts repeat, and show where a difference in CPU time comes from.
#   bench/light_load_counts.sh [path/to/halvane] [requests]
set -euo pipefail
cd "$(dirname "$0")/.."
binary=${1:-build/halvane}
count=${2:-100}
for tool in nginx valgrind strace openssl python3; do
  command -v "$tool" >/dev/null || [[ -x /usr/sbin/$tool ]] || { echo "missing $tool"; exit 1; }
done

source bench/common.sh

# run_server NAME WRAPPER...: starts one server under WRAPPER on a free port; sets server_pid and port.
run_server() {
  local name=$1
  shift
  port=$(free_port)
  if [[ $name == halvane ]]; then
    printf '[ports]\nlistening=1\nhttpsPort=%s\ntcpPort=%s\n' "$port" "$(free_port)" >"$work/home/halvane.ini"
    env -i PATH="$PATH" HOME="$work/home" APPDATA="$work/appdata" HOSTS_PATH="$work/hosts" \
      HALVANE_SETTINGS="$work/none.json" HALVANE_CENTRAL_HOST=127.0.0.1:9 \
      HALVANE_TLS_CERT_FILE="$work/cert.pem" HALVANE_TLS_KEY_FILE="$work/key.pem" \
      "$@" "$binary" -disable-update-check >"$work/server.out" 2>&1 &
  else
    # One process, so that the counters see the worker's work.
    sed -e "s/listen 127.0.0.1:[0-9]*/listen 127.0.0.1:$port/" -e 's/^daemon off;/daemon off;\nmaster_process off;/' \
      "$work/nginx.conf" >"$work/nginx-one.conf"
    "$@" "$nginx_bin" -c "$work/nginx-one.conf" -p "$work" >"$work/server.out" 2>&1 &
  fi
  server_pid=$!
  pids+=("$server_pid")
  wait_port "$port"
  sleep 1
}

# measure KIND: runs the client to READY, says GO, waits for DONE.
client() {
  rm -f "$work"/{ready,go,done}
  python3 bench/light_load_counts.py "$1" "$port" "$count" "$work/ready" "$work/go" "$work/done" &
  client_pid=$!
  until [[ -e $work/ready ]]; do sleep 0.05; done
}
finish_client() {
  touch "$work/go"
  until [[ -e $work/done ]]; do sleep 0.05; done
  wait "$client_pid"
}

instructions() {  # instructions FILE: the total of a callgrind dump
  callgrind_annotate "$1" 2>/dev/null | awk '/PROGRAM TOTALS/ { gsub(",", "", $1); print $1 }'
}

# The nginx configuration comes from the shared start; its server is not needed.
start_nginx
kill "$nginx_pid"
wait "$nginx_pid" 2>/dev/null || true

declare -A result
for name in halvane nginx; do
  run_server "$name" valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$work/cg.$name"
  for kind in keep-alive new-connections; do
    client "$kind"
    callgrind_control -i on "$server_pid" >/dev/null 2>&1
    finish_client
    callgrind_control -d "$kind" "$server_pid" >/dev/null 2>&1
    callgrind_control -i off "$server_pid" >/dev/null 2>&1
    callgrind_control -z "$server_pid" >/dev/null 2>&1
    dump=$(ls -t "$work"/cg."$name".* | head -n 1)
    result[$name.$kind.ir]=$(( $(instructions "$dump") / count ))
  done
  kill "$server_pid"
  wait "$server_pid" 2>/dev/null || true

  run_server "$name"
  for kind in keep-alive new-connections; do
    client "$kind"
    strace -c -f -p "$server_pid" -o "$work/strace.$name.$kind" 2>/dev/null &
    tracer=$!
    sleep 0.5
    finish_client
    kill -INT "$tracer"
    wait "$tracer" 2>/dev/null || true
    calls=$(awk '$NF == "total" { print $4 }' "$work/strace.$name.$kind")
    result[$name.$kind.calls]=$(python3 -c "print(f'{$calls / $count:.1f}')")
    result[$name.$kind.list]=$(awk -v n="$count" 'NR > 2 && $NF != "total" && $1 !~ /^-/ {
        if ($4 / n >= 0.05) printf "%s %.1f, ", $NF, $4 / n }' "$work/strace.$name.$kind" | sed 's/, $//')
  done
  kill "$server_pid"
  wait "$server_pid" 2>/dev/null || true
done

printf '%s requests of each kind; user-space instructions (callgrind) and system calls (strace) per request\n' "$count"
printf '%-38s %12s %12s %7s\n' "" halvane nginx ratio
for kind in keep-alive new-connections; do
  for what in ir calls; do
    ours=${result[halvane.$kind.$what]} theirs=${result[nginx.$kind.$what]}
    label="$kind $([[ $what == ir ]] && echo instructions || echo 'system calls')"
    printf '%-38s %12s %12s %7s\n' "$label" "$ours" "$theirs" "$(python3 -c "print(f'{$ours / $theirs:.2f}')")"
  done
done
for kind in keep-alive new-connections; do
  for name in halvane nginx; do
    printf '%s, %s: %s\n' "$kind" "$name" "${result[$name.$kind.list]}"
  done
done
