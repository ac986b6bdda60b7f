# Functions for the scripts that build libraries from Debian's source packages
# into a prefix under ~/.cache; sourced by them.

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

# Sets `prefix` to ~/.cache/FOLDER/KEY and holds the folder's lock; a prefix
# that is complete is printed and ends the script. Otherwise the caller is left
# in an empty work folder (`work`) to build into the empty prefix.
enter_prefix() {  # enter_prefix FOLDER KEY
  local cache=${XDG_CACHE_HOME:-$HOME/.cache}/$1
  prefix=$cache/$2
  work=$cache/work-$2
  mkdir -p "$cache"
  # A second caller waits for a build that is under way instead of starting over.
  exec 9>"$cache/.lock"
  flock 9
  if [[ -f $prefix/.complete ]]; then
    echo "$prefix"
    exit 0
  fi
  rm -rf "$work" "$prefix"
  mkdir -p "$work" "$prefix"
  cd "$work"
}

# Marks the prefix complete, removes the work folder and prints the prefix.
finish_prefix() {
  touch "$prefix/.complete"
  rm -rf "$work"
  echo "$prefix"
}
