#!/usr/bin/env bash
# Runs a Windows program under Wine, in the project's own Wine prefix; CTest
# calls it for every Windows test. Wine's own chatter stays out of the output.
set -euo pipefail
export WINEPREFIX=${WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/halvane-wine}
export WINEDEBUG=${WINEDEBUG:--all}
# No installer dialogs for Wine's .NET and HTML engines, which nothing here uses.
export WINEDLLOVERRIDES=${WINEDLLOVERRIDES:-mscoree,mshtml=}
# A test that needs a desktop with a notification area (the tray's) sets
# HALVANE_WINE_DESKTOP=1: it then runs on a virtual X display of its own.
if [[ "${HALVANE_WINE_DESKTOP:-}" == 1 ]]; then
  exec xvfb-run -a wine "$@"
fi
exec wine "$@"
