# shellcheck shell=bash
# Sourced by the installer tests: a Wine prefix of the run's own, removed at
# the exit, and the helpers they share. Sets WINEPREFIX and drive (its C:).
export WINEDEBUG=-all
# No installer dialogs for Wine's .NET and HTML engines, and no desktop menu
# entries on the Linux side for the shortcut the package creates.
export WINEDLLOVERRIDES='mscoree,mshtml=;winemenubuilder.exe=d'

# Each run works in a hard-linked copy of the template prefix, so runs never
# share a registry or a wineserver.
cache=${XDG_CACHE_HOME:-$HOME/.cache}

# A run that was killed leaves its prefix behind; an hour later it is litter.
find "$cache" -maxdepth 1 -name 'halvane-wine-msi-run.*' -mmin +60 -exec rm -rf {} +
WINEPREFIX=$(mktemp -d "$cache/halvane-wine-msi-run.XXXXXX")
export WINEPREFIX
cleanup() {
  wineserver -k 2>/dev/null || true
  rm -rf "$WINEPREFIX"
}
trap cleanup EXIT
trap 'exit 1' INT TERM
bash "$(dirname "${BASH_SOURCE[0]}")/wine-template.sh" "$WINEPREFIX" >/dev/null

drive=$WINEPREFIX/drive_c
hosts_file=$drive/windows/system32/drivers/etc/hosts
# The installer writes the hosts file: a copy of its own, not the template's.
cp "$hosts_file" "$hosts_file.copy"
mv "$hosts_file.copy" "$hosts_file"
failures=0

fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

msiexec() { wine msiexec "$@" /qn; }

# Ends the run: the count of failed checks, or the success line given.
finish() {
  if ((failures > 0)); then
    echo "$failures check(s) failed"
    exit 1
  fi
  echo "$1"
}
