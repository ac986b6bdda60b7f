#!/usr/bin/env bash
# Prepares the Wine prefix that the Windows tests run in and keeps its server
# running between processes (each start would otherwise cost seconds).
#   wine-session.sh start | stop
set -euo pipefail
export WINEPREFIX=${WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/halvane-wine}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
case "${1:-}" in
  start)
    mkdir -p "$(dirname "$WINEPREFIX")"
    if [[ ! -f $WINEPREFIX/system.reg ]]; then
      wineboot -i >/dev/null 2>&1
      # Its server must be gone first: a running one does not become persistent.
      wineserver -w
    fi
    wineserver -p 2>/dev/null || true  # already running is fine
    # The first program of a server starts Wine's services, which keep the
    # output descriptors it had: started by a test, they would hold CTest's
    # pipe open and CTest would wait for them until the time-out.
    wine cmd /c exit </dev/null >/dev/null 2>&1
    # The template that each black-box run copies its own prefix from.
    bash "$(dirname "$0")/wine-template.sh" >/dev/null
    ;;
  stop)
    wineserver -k 2>/dev/null || true
    ;;
  *)
    echo "usage: $0 start|stop" >&2
    exit 2
    ;;
esac
