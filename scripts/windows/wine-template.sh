#!/usr/bin/env bash
# Prints the template Wine prefix that the Windows tests copy their own prefixes
# from (hard links, real copies of the registry files), making it once.
set -euo pipefail
cache=${XDG_CACHE_HOME:-$HOME/.cache}
template=$cache/halvane-wine-template
mkdir -p "$cache"
(
  flock 9
  if [[ ! -f $template/system.reg ]]; then
    rm -rf "$template.new"
    WINEPREFIX=$template.new WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml=" wineboot -i >/dev/null 2>&1
    WINEPREFIX=$template.new wineserver -w
    mv "$template.new" "$template"
  fi
) 9>"$template.lock"
echo "$template"
