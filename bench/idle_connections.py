"""Client side of bench/https_idle_memory.sh: holds connections to the
program and prints its resident memory at each step.

    idle_connections.py PID PORT COUNT SETTLE_SECONDS
"""
import os
import socket
import ssl
import sys
import time

pid, port, count, settle = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), float(sys.argv[4])
tls = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
tls.check_hostname = False
tls.verify_mode = ssl.CERT_NONE


def rss_kib():
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise RuntimeError("no VmRSS")


def open_fds():
    return len(os.listdir(f"/proc/{pid}/fd"))


def settle_at(fds, timeout=20.0):
    """Waits until the program holds `fds` descriptors, then a moment more."""
    deadline = time.monotonic() + timeout
    while open_fds() < fds and time.monotonic() < deadline:
        time.sleep(0.05)
    time.sleep(1.0)


def connect():
    return socket.create_connection(("127.0.0.1", port), timeout=30)


def handshaken():
    return tls.wrap_socket(connect(), server_hostname="localhost")


def ping(s):
    s.sendall(b"GET /ping HTTP/1.1\r\nHost: localhost\r\n\r\n")
    answer = b""
    while not answer.endswith(b"1.26"):
        chunk = s.recv(4096)
        if not chunk:
            raise RuntimeError("connection closed before the answer")
        answer += chunk


def close_all(held, base_fds):
    for s in held:
        s.close()
    deadline = time.monotonic() + 20
    while open_fds() > base_fds and time.monotonic() < deadline:
        time.sleep(0.05)


def per_connection(make):
    base_fds, base = open_fds(), rss_kib()
    held = [make() for _ in range(count)]
    settle_at(base_fds + count)
    grown = rss_kib() - base
    close_all(held, base_fds)
    return grown / count


start = rss_kib()
print(f"resident at start:               {start / 1024:7.1f} MiB")
# Warm up the allocator and TLS once so the first step does not pay for it.
w = handshaken()
ping(w)
w.close()

idle = per_connection(handshaken)
print(f"per idle connection (handshaken): {idle:7.1f} KiB  ({count} connections)")
pending = per_connection(connect)
print(f"per pending handshake (no hello): {pending:7.1f} KiB  ({count} connections)")

base_fds = open_fds()
burst = [handshaken() for _ in range(count)]
for s in burst:
    ping(s)
peak = rss_kib()
close_all(burst, base_fds)
print(f"resident at burst peak:          {peak / 1024:7.1f} MiB  ({count} connections, one /ping each)")
time.sleep(settle)
after = rss_kib()
print(f"resident {settle:.0f} s after the burst:   {after / 1024:7.1f} MiB  "
      f"({(after - start) / 1024:+.1f} MiB from start; target within +20 MiB)")
