#!/usr/bin/env bash
# Checks the format of every C++ file (.clang-format) and the names in our code
# (.clang-tidy); prints one line per file out of format and one per naming finding.
#   scripts/check_style.sh BUILD_DIR   BUILD_DIR: a configured build (compile_commands.json)
#   scripts/check_style.sh --format    the format check only
# Exits 1 on any finding. JOBS sets the parallel clang-tidy runs (default: all cores).
set -uo pipefail
cd "$(dirname "$0")/.."
root=$PWD
build=${1:?usage: scripts/check_style.sh BUILD_DIR | --format}
if [[ "$build" != --format && ! -f "$build/compile_commands.json" ]]; then
  echo "$build/compile_commands.json missing: configure with cmake first" >&2
  exit 2
fi
jobs=${JOBS:-$(nproc)}
failed=0

mapfile -t files < <(find src tests -name '*.cpp' -o -name '*.h' | sort)
# One line per file: clang-format reports every place, which buries the file names.
format=$(clang-format --dry-run -Werror "${files[@]}" 2>&1 | grep -oE '^[^:]+:[0-9]+:[0-9]+: error' |
  cut -d: -f1 | sort | uniq -c | awk '{printf "format: %s (%d places)\n", $2, $1}')
if [[ -n "$format" ]]; then
  echo "$format"
  echo "format: $(wc -l <<<"$format") files differ; 'clang-format -i FILE' fixes one"
  failed=1
fi

[[ "$build" == --format ]] && exit $failed

# The header filter is anchored at this checkout, so third-party headers and this
# script's own helper stay out whatever folder the checkout sits in.
log=$(mktemp)
trap 'rm -f "$log"' EXIT
run-clang-tidy -p "$build" -j "$jobs" -quiet -header-filter="^$root/(src|tests/support)/" \
  -extra-arg=-include -extra-arg="$root/scripts/tidy/source_location.h" "^$root/(src|tests)/.*\.cpp$" >"$log" 2>&1
tidy_status=$?
# Headers are checked once per file that includes them: print each finding once.
naming=$(sed -e 's/\x1b\[[0-9;]*m//g' "$log" | grep -E '^/[^ ]+:[0-9]+:[0-9]+: error: ' |
  sed -e "s#^$root/##" -e 's/ \[readability-identifier-naming,-warnings-as-errors\]$//' |
  sort -u | sort -t: -k1,1 -k2,2n -k3,3n)
if [[ -n "$naming" ]]; then
  echo "$naming"
  echo "naming: $(wc -l <<<"$naming") findings"
  failed=1
elif ((tidy_status != 0)); then
  tail -n 20 "$log"
  echo "naming: clang-tidy failed (exit $tidy_status)"
  failed=1
fi
exit $failed
