#!/usr/bin/env bash
# Prepares the Wine prefix that the Windows tests run in and keeps its server
# running between processes (each start would otherwise cost seconds).
#   wine-session.sh start | stop
set -euo pipefail
export WINEPREFIX=${WINEPREFIX:-${XDG_CACHE_HOME:-$HOME/.cache}/halvane-wine}
export WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
case "${1:-}" in
  start)
    [[ -f $WINEPREFIX/system.reg ]] || wineboot -i >/dev/null 2>&1
    wineserver -p 2>/dev/null || true  # already running is fine
    # The template that each black-box run copies its own prefix from.
    template=$(dirname "$WINEPREFIX")/halvane-wine-template
    if [[ ! -f $template/system.reg ]]; then
      WINEPREFIX=$template wineboot -i >/dev/null 2>&1
      WINEPREFIX=$template wineserver -w
    fi
    ;;
  stop)
    wineserver -k 2>/dev/null || true
    ;;
  *)
    echo "usage: $0 start|stop" >&2
    exit 2
    ;;
esac
