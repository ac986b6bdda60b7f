#!/usr/bin/env bash
# Signs a new executable for the self-update. The program applies an update
# only when the download address followed by ".sig" gives the raw 64-byte
# Ed25519 signature of the executable, made with the private key whose
# public key is in HALVANE_UPDATE_KEY_FILE.
#
#   tools/sign-update.sh keygen PRIVATE.pem PUBLIC.pem   makes a key pair
#   tools/sign-update.sh sign PRIVATE.pem FILE [SIG]      writes the signature to SIG (default FILE.sig)
#   tools/sign-update.sh verify PUBLIC.pem FILE [SIG]     checks a signature as the program does
set -euo pipefail

usage() {
  sed -n '7,9p' "$0" | sed 's/^# *//' >&2
  exit 2
}

case "${1:-}" in
  keygen)
    [[ $# -eq 3 ]] || usage
    (umask 077 && openssl genpkey -algorithm ed25519 -out "$2")
    openssl pkey -in "$2" -pubout -out "$3"
    ;;
  sign)
    [[ $# -eq 3 || $# -eq 4 ]] || usage
    openssl pkeyutl -sign -rawin -inkey "$2" -in "$3" -out "${4:-$3.sig}"
    ;;
  verify)
    [[ $# -eq 3 || $# -eq 4 ]] || usage
    openssl pkeyutl -verify -rawin -pubin -inkey "$2" -in "$3" -sigfile "${4:-$3.sig}"
    ;;
  *)
    usage
    ;;
esac
