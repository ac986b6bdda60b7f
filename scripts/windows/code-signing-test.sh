#!/usr/bin/env bash
# A throwaway code-signing authority for the Windows test stage, so that a
# broken signing step fails the stage.
#   code-signing-test.sh make DIR            makes DIR/root.pem and the code-signing
#                                            certificate DIR/publisher.pem with its key
#                                            DIR/publisher.key (kept while they are valid)
#   code-signing-test.sh verify DIR FILE...  checks each file's Authenticode signature
#                                            against DIR/root.pem
set -euo pipefail

command=${1:?usage: code-signing-test.sh make|verify DIR [FILE...]}
dir=${2:?usage: code-signing-test.sh make|verify DIR [FILE...]}
shift 2

make_authority() {
  mkdir -p "$dir"
  # A week ahead: a build folder kept longer gets a new pair, and the build signs again.
  if [[ -f $dir/publisher.key ]] && openssl x509 -checkend 604800 -noout -in "$dir/publisher.pem" >/dev/null; then
    return
  fi
  local work
  work=$(mktemp -d)
  trap 'rm -rf "$work"' RETURN
  openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes -days 90 \
    -subj "/CN=halvane test code-signing root" \
    -addext basicConstraints=critical,CA:true -addext keyUsage=critical,keyCertSign,cRLSign \
    -keyout "$work/root.key" -out "$work/root.pem" 2>/dev/null
  openssl req -new -newkey ec -pkeyopt ec_paramgen_curve:P-256 -nodes \
    -subj "/CN=halvane test publisher" -keyout "$work/publisher.key" -out "$work/publisher.csr" 2>/dev/null
  printf '%s\n' basicConstraints=critical,CA:false keyUsage=critical,digitalSignature \
    extendedKeyUsage=codeSigning >"$work/publisher.ext"
  openssl x509 -req -days 90 -in "$work/publisher.csr" -CA "$work/root.pem" -CAkey "$work/root.key" \
    -CAcreateserial -extfile "$work/publisher.ext" -out "$work/publisher.pem" 2>/dev/null
  # The root's key is not kept: nothing else is ever signed with it.
  cp "$work/root.pem" "$work/publisher.pem" "$work/publisher.key" "$dir/"
}

verify() {
  (($# > 0)) || { echo "FAIL: no file to verify"; return 1; }
  local failures=0 file
  for file in "$@"; do
    if osslsigncode verify -CAfile "$dir/root.pem" -in "$file" >"$dir/verify.log" 2>&1; then
      echo "signed and verified: $file"
    else
      echo "FAIL: the signature of $file does not verify against $dir/root.pem:"
      tail -n 5 "$dir/verify.log"
      failures=$((failures + 1))
    fi
  done
  ((failures == 0))
}

case $command in
  make) make_authority ;;
  verify) verify "$@" ;;
  *)
    echo "unknown command: $command" >&2
    exit 2
    ;;
esac
