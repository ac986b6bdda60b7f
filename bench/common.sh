# Shared by the benchmark scripts (sourced): a scratch folder removed at exit
# with every process in `pids`, port helpers, a test certificate for
# localhost, the program started on ports of its own, and nginx beside it.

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

openssl req -x509 -newkey rsa:2048 -nodes -days 90 -subj /CN=localhost \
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

# start_nginx: a one-worker nginx on a free port that answers /ping with our
# headers; sets nginx_pid and nginx_port once it listens.
nginx_bin=$(command -v nginx || echo /usr/sbin/nginx)
start_nginx() {
  nginx_port=$(free_port)
  cat >"$work/nginx.conf" <<CONF
worker_processes 1;
daemon off;
pid $work/nginx.pid;
error_log $work/nginx-error.log;
events { worker_connections 1024; }
http {
  access_log off;
  default_type text/plain;
  keepalive_requests 100000000;
  keepalive_timeout 300s;
  client_body_temp_path $work;
  proxy_temp_path $work;
  fastcgi_temp_path $work;
  uwsgi_temp_path $work;
  scgi_temp_path $work;
  server {
    listen 127.0.0.1:$nginx_port ssl;
    ssl_certificate $work/cert.pem;
    ssl_certificate_key $work/key.pem;
    # Both servers speak the same protocol: this nginx offers only TLS 1.2 by
    # default, whose resumption needs no key exchange and costs a third of
    # TLS 1.3's.
    ssl_protocols TLSv1.2 TLSv1.3;
    # The same answer as ours, byte for byte but for nginx's Server and Date.
    location = /ping {
      default_type "text/plain; charset=utf-8";
      add_header Access-Control-Allow-Origin "*" always;
      add_header Access-Control-Allow-Methods "POST, GET, OPTIONS, PUT, DELETE" always;
      add_header Access-Control-Allow-Headers "Accept, Content-Type, Content-Length, Accept-Encoding, X-CSRF-Token, Authorization, Auth-Token, X-Requested-With" always;
      add_header P3p 'CP="CURa ADMa DEVa PSAo PSDo OUR BUS UNI PUR INT DEM STA PRE COM NAV OTC NOI DSP COR"' always;
      return 200 "1.26";
    }
  }
}
CONF
  "$nginx_bin" -c "$work/nginx.conf" -p "$work" &
  nginx_pid=$!
  pids+=("$nginx_pid")
  wait_port "$nginx_port"
}

# start_both BINARY: the program and nginx, each answering /ping, settled.
start_both() {
  start_halvane "$1"
  start_nginx
  curl -sk "https://127.0.0.1:$https_port/ping" | grep -qx 1.26 || { echo "the program does not answer /ping"; exit 1; }
  curl -sk "https://127.0.0.1:$nginx_port/ping" | grep -qx 1.26 || { echo "nginx does not answer /ping"; exit 1; }
  sleep 1
}
