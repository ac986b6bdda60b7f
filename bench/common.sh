# Shared by the benchmark scripts (sourced): a scratch folder removed at exit
# with every process in `pids`, port helpers, a test certificate for
# localhost, and the program started on ports of its own.

work=$(mktemp -d)
pids=()
cleanup() {
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT

free_port() { python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])'; }
wait_port() {
  for _ in $(seq 200); do
    (echo >"/dev/tcp/127.0.0.1/$1") 2>/dev/null && return 0
    sleep 0.05
  done
  echo "port $1 did not open"; exit 1
}

openssl req -x509 -newkey rsa:2048 -nodes -days 1 -subj /CN=localhost \
  -addext subjectAltName=DNS:localhost,IP:127.0.0.1 -keyout "$work/key.pem" -out "$work/cert.pem" 2>/dev/null
mkdir -p "$work/home" "$work/appdata"
echo "127.0.0.1 localhost" >"$work/hosts"

# start_halvane BINARY: the program without central services or update check,
# on free ports; sets halvane_pid and https_port once it listens.
start_halvane() {
  https_port=$(free_port)
  printf '[ports]\nlistening=1\nhttpsPort=%s\ntcpPort=%s\n' "$https_port" "$(free_port)" >"$work/home/halvane.ini"
  env -i PATH="$PATH" HOME="$work/home" APPDATA="$work/appdata" HOSTS_PATH="$work/hosts" \
    HALVANE_SETTINGS="$work/none.json" HALVANE_CENTRAL_HOST=127.0.0.1:9 \
    HALVANE_TLS_CERT_FILE="$work/cert.pem" HALVANE_TLS_KEY_FILE="$work/key.pem" \
    "$1" -disable-update-check >"$work/halvane.out" 2>&1 &
  halvane_pid=$!
  pids+=("$halvane_pid")
  wait_port "$https_port"
}
