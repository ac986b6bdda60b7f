# Functions that fetch Debian's source packages; sourced by the scripts that
# build libraries from them.

# Source packages come from the same repositories as the machine's binary
# packages. Two builds may start at once: the second waits for the first's update.
ensure_deb_src() {
  (
    flock 8
    if apt-get source --print-uris -qq openssl >/dev/null 2>&1; then exit 0; fi
    local list=/etc/apt/sources.list.d/debian.sources
    [[ -f $list ]] || { echo "no $list to take the source repositories from" >&2; exit 1; }
    sed -e 's/^Types: deb$/Types: deb-src/' "$list" >/etc/apt/sources.list.d/halvane-deb-src.sources
    apt-get update -qq >&2
  ) 8>/tmp/halvane-deb-src.lock
}

source_versions() {  # every version the repositories list, newest first
  apt-cache showsrc "$1" | awk '/^Version:/ { print $2 }' | sort -Vru
}

fetch_source() {  # unpacks the newest version of $1 that a mirror serves
  local version
  for version in $(source_versions "$1"); do
    if apt-get source -qq --download-only "$1=$version" 2>/dev/null; then
      dpkg-source -q -x "$1_${version#*:}.dsc"
      return
    fi
    rm -f "$1"_*
  done
  echo "no version of the $1 sources could be fetched" >&2
  exit 1
}
