#!/usr/bin/env bash
# Prints the template Wine prefix that the Windows tests copy their own prefixes
# from, making it once. With a folder argument, also fills that (empty) folder
# with a copy of the template: hard links, but real copies of the registry
# files, which Wine rewrites.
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
if [[ -n "${1:-}" ]]; then
  cp -al "$template/." "$1/"
  for reg in "$template"/*.reg; do cp --remove-destination "$reg" "$1/"; done
fi
echo "$template"
