#!/usr/bin/env bash
# An administrator's rollout under Wine: the earlier package installed silently
# with settings as properties, then the package upgrading it without any. The
# settings must land in HKLM\SOFTWARE\halvane and survive the upgrade; the
# installer adds the host names the hosts file lacks and the uninstall removes
# exactly those; the update service is registered, started and removed with
# the package; a start of the program as the user reads the settings, finds
# the hosts entries and writes none; group policy wins over the installer's
# values and the environment; and the uninstall leaves none of it behind. With
# a code-signing root as third argument, the installed program's signature
# must verify against it.
# Usage: test-deploy.sh <msi> <earlier msi> [<code-signing root.pem>]. Prints
# each failed check; exits non-zero when any failed.
set -euo pipefail

usage='usage: test-deploy.sh <msi> <earlier msi> [<code-signing root.pem>]'
msi=$(realpath "${1:?$usage}")
earlier=$(realpath "${2:?$usage}")
signing_root=${3:-}
for package in "$msi" "$earlier"; do
  [[ -f $package ]] || { echo "FAIL: no package at $package (build the msi target)"; exit 1; }
done

# shellcheck source=scripts/windows/msi-prefix.sh
source "$(dirname "$0")/msi-prefix.sh"

program="$drive/Program Files/halvane/halvane.exe"
service_key='HKLM\System\CurrentControlSet\Services\halvane-update'
service_log="$drive/ProgramData/halvane/halvane-update.log"
settings_key='HKLM\SOFTWARE\halvane'
policy_key='HKLM\SOFTWARE\Policies\halvane'
record="$drive/Program Files/halvane/hosts-entries.txt"

# The local alias name is in the hosts file before the installation (so it
# must stay after the removal); the IRIS.plus one is the installer's to add.
local_host=before.deploy.test
iris_host=iris.deploy.test
central=central.deploy.test:4
cert='C:\ProgramData\halvane\deploy-cert.pem'
printf '127.0.0.1 localhost %s\r\n::1 localhost\r\n' "$local_host" >"$hosts_file"

# A text value of a key, or nothing when it is missing.
registry_value() {
  wine reg query "$1" /v "$2" 2>/dev/null | tr -d '\r' | awk -v name="$2" '$1 == name { $1 = ""; $2 = ""; sub(/^ +/, ""); print }'
}

check_settings() {  # check_settings WHEN
  local name want got
  for name in central_host local_host irisplus_host tls_cert_file; do
    case $name in
      central_host) want=$central ;;
      local_host) want=$local_host ;;
      irisplus_host) want=$iris_host ;;
      tls_cert_file) want=$cert ;;
    esac
    got=$(registry_value "$settings_key" "$name")
    [[ $got == "$want" ]] || fail "$1: $settings_key $name is '$got', not '$want'"
  done
}

check_hosts_entries() {  # check_hosts_entries WHEN
  grep -qE "^127\.0\.0\.1 .*\b$local_host\b" "$hosts_file" || fail "$1: $local_host is gone from the hosts file"
  grep -qE "^127\.0\.0\.1 .*\b$iris_host\b" "$hosts_file" || fail "$1: the hosts file lacks $iris_host"
  [[ "$(cat "$record" 2>/dev/null)" == "127.0.0.1 $iris_host" ]] ||
    fail "$1: the record of added names is '$(cat "$record" 2>/dev/null)', not only $iris_host"
}

check_service() {  # check_service WHEN
  local image start account
  image=$(registry_value "$service_key" ImagePath)
  start=$(registry_value "$service_key" Start)
  account=$(registry_value "$service_key" ObjectName)
  [[ $image == *halvane.exe*--update-service ]] || fail "$1: the update service runs '$image'"
  [[ $start == 0x2 ]] || fail "$1: the update service's start type is '$start', not automatic (0x2)"
  [[ $account == LocalSystem ]] || fail "$1: the update service runs as '$account', not LocalSystem"
  local i
  for ((i = 0; i < 60; i++)); do
    grep -q 'update service started' "$service_log" 2>/dev/null && return 0
    sleep 0.5
  done
  fail "$1: the service manager did not start the update service: $(cat "$service_log" 2>/dev/null)"
}

# Starts the installed program as the user with free ports, waits until both
# listeners have been tried, ends it and prints its log. Extra arguments are
# environment assignments.
run_program() {
  local home tcp_port https_port log
  home=$(find "$drive/users" -mindepth 1 -maxdepth 1 -type d ! -name Public | head -n 1)
  read -r tcp_port https_port < <(python3 -c 'import socket
s = [socket.socket() for _ in range(2)]
for x in s: x.bind(("127.0.0.1", 0))
print(*(x.getsockname()[1] for x in s))')
  printf '[ports]\nlistening = yes\ntcpPort = %s\nhttpsPort = %s\n' "$tcp_port" "$https_port" >"$home/halvane.ini"
  log=$home/halvane.log
  rm -f "$log"
  env "$@" wine "$program" --disable-update-check >/dev/null 2>&1 &
  local i
  for ((i = 0; i < 120; i++)); do
    grep -q 'https listener' "$log" 2>/dev/null && break
    sleep 0.5
  done
  wineserver -k 2>/dev/null || true
  wait || true
  cat "$log" 2>/dev/null
}

msiexec /i "$earlier" CENTRAL_HOST="$central" LOCAL_HOST="$local_host" IRISPLUS_HOST="$iris_host" \
  TLS_CERT_FILE="$cert" || fail "installing $earlier with properties"
check_settings "after the install"
check_hosts_entries "after the install"
check_service "after the install"
[[ -z $(registry_value "$settings_key" api_host) ]] || fail "a property not given was written with a value"

msiexec /i "$msi" || fail "upgrading with $msi without properties"
check_settings "after the upgrade"
check_hosts_entries "after the upgrade"
check_service "after the upgrade"

log=$(run_program)
grep -qF "GET https://$central" <<<"$log" || fail "the program did not ask the installer's central host: $log"
grep -qF "$cert" <<<"$log" || fail "the program did not read the installer's certificate file: $log"
if grep -qi 'hosts file' <<<"$log"; then fail "a start as the user wrote about the hosts file: $log"; fi

# Group policy wins over the installer's value and over the environment.
wine reg add "$policy_key" /v central_host /d policy.deploy.test /f >/dev/null 2>&1
log=$(run_program HALVANE_CENTRAL_HOST=env.deploy.test)
grep -qF 'GET https://policy.deploy.test' <<<"$log" || fail "group policy's central host did not win: $log"
wine reg delete "$policy_key" /f >/dev/null 2>&1

if [[ -n $signing_root ]]; then
  osslsigncode verify -CAfile "$signing_root" -in "$program" >/dev/null 2>&1 ||
    fail "the installed program's signature does not verify against $signing_root"
fi

msiexec /x "$msi" || fail "uninstalling $msi"
[[ ! -e "$drive/Program Files/halvane" ]] || fail "Program Files\\halvane is left after the uninstall"
if wine reg query "$service_key" >/dev/null 2>&1; then fail "the update service is left after the uninstall"; fi
if wine reg query "$settings_key" >/dev/null 2>&1; then
  fail "$settings_key is left after the uninstall: $(wine reg query "$settings_key" | tr -d '\r')"
fi
want_hosts=$(printf '127.0.0.1 localhost %s\r\n::1 localhost\r\n' "$local_host")
[[ "$(cat "$hosts_file")" == "$want_hosts" ]] ||
  fail "the uninstall did not take back exactly the added names: $(tr '\r\n' ' |' <"$hosts_file")"

finish "ok: settings by property and by policy, hosts entries added and taken back, upgrade keeps the settings, the update service registered, started and removed"
