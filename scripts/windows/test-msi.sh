#!/usr/bin/env bash
# Installs and removes the MSI package silently under Wine and checks what it
# leaves: the program under Program Files, the logon Run value, the start-menu
# entry, and nothing of them after the uninstall. With an earlier package as
# second argument it first installs that one and checks that the package
# replaces it in place, and that the earlier one cannot then downgrade it.
# Usage: test-msi.sh <msi> [<earlier msi>]. Prints each failed check; exits
# non-zero when any failed.
set -euo pipefail

msi=$(realpath "${1:?usage: test-msi.sh <msi> [<earlier msi>]}")
earlier=${2:+$(realpath "$2")}
[[ -f $msi ]] || { echo "FAIL: no package at $msi (build the msi target)"; exit 1; }

# shellcheck source=scripts/windows/msi-prefix.sh
source "$(dirname "$0")/msi-prefix.sh"

program="$drive/Program Files/halvane/halvane.exe"
run_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Run'
uninstall_key='HKLM\Software\Microsoft\Windows\CurrentVersion\Uninstall'
# Windows puts the shortcut of a per-machine package in the common start menu;
# Wine's installer puts it in the installing user's.
shortcuts() {
  find "$drive/ProgramData/Microsoft/Windows/Start Menu/Programs" \
    "$drive"/users/*/AppData/Roaming/Microsoft/Windows/"Start Menu"/Programs \
    -name 'halvane*.lnk' 2>/dev/null || true
}

# The versions of the installed packages named halvane, one a line.
installed_versions() {
  wine reg query "$uninstall_key" /s 2>/dev/null | tr -d '\r' | awk '
    /^HKEY/ { name = ""; version = "" }
    $1 == "DisplayName" { name = $3 }
    $1 == "DisplayVersion" { version = $3 }
    name == "halvane" && version != "" { print version; name = "" }'
}

package_version() {
  msiinfo export "$1" Property | tr -d '\r' | awk '$1 == "ProductVersion" { print $2 }'
}

check_installed() {
  [[ -s $program ]] || fail "no $program"
  local run_value
  run_value=$(wine reg query "$run_key" /v halvane 2>/dev/null | tr -d '\r' || true)
  [[ $run_value == *'REG_SZ    "C:\Program Files\halvane\halvane.exe"'* ]] ||
    fail "Run value halvane is not the quoted program path: ${run_value:-missing}"
  local links
  links=$(shortcuts)
  if [[ $(grep -c . <<<"$links") != 1 ]]; then
    fail "expected one start-menu shortcut, found: ${links:-none}"
  elif ! grep -aqF 'C:\Program Files\halvane\halvane.exe' "$links"; then
    fail "the start-menu shortcut does not point at the program"
  fi
}

version=$(package_version "$msi")
if [[ -n $earlier ]]; then
  msiexec /i "$earlier" || fail "installing the earlier package $earlier"
  msiexec /i "$msi" || fail "upgrading with $msi"
  check_installed
  [[ $(installed_versions) == "$version" ]] ||
    fail "after the upgrade the installed versions are [$(installed_versions | tr '\n' ' ')], not $version"
  if msiexec /i "$earlier"; then fail "the earlier package replaced the newer one"; fi
  [[ $(installed_versions) == "$version" ]] || fail "a refused downgrade changed the installed versions"
else
  msiexec /i "$msi" || fail "installing $msi"
  check_installed
  [[ $(installed_versions) == "$version" ]] || fail "the installed version is not $version"
fi

msiexec /x "$msi" || fail "uninstalling $msi"
[[ ! -e "$drive/Program Files/halvane" ]] || fail "Program Files\\halvane is left after the uninstall"
if wine reg query "$run_key" /v halvane >/dev/null 2>&1; then fail "the Run value is left after the uninstall"; fi
[[ -z $(shortcuts) ]] || fail "the start-menu shortcut is left after the uninstall: $(shortcuts)"
[[ -z $(installed_versions) ]] || fail "the package is still registered after the uninstall"

finish "ok: $msi installs${earlier:+, upgrades $earlier} and uninstalls cleanly"
