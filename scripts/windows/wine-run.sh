#!/usr/bin/env bash
# Runs a Windows program under Wine, in the project's own Wine prefix; CTest
# calls it for every Windows test. Wine's own chatter stays out of the output.
set -euo pipefail
export WINEPREFIX=${WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/halvane-wine}
export WINEDEBUG=${WINEDEBUG:--all}
# No installer dialogs for Wine's .NET and HTML engines, which nothing here uses.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
# A test that needs a desktop with a notification area (the tray's) sets
# HALVANE_WINE_DESKTOP=1: it then runs on a virtual X display of its own, in a
# prefix of its own, since a running Wine server keeps the display it started with.
if [[ "${HALVANE_WINE_DESKTOP:-}" == 1 ]]; then
  WINEPREFIX=$(mktemp -d)
  export WINEPREFIX
  trap 'wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX"' EXIT
  bash "$(dirname "$0")/wine-template.sh" "$WINEPREFIX" >/dev/null
  xvfb-run -a wine "$@"
  exit
fi
exec wine "$@"
