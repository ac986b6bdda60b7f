"""Client side of bench/https_idle_memory.sh: holds connections to the
program and prints its resident memory.

    idle_connections.py PID PORT COUNT STEP [SETTLE_SECONDS]

STEP is one of: start, handshaken, no-hello, hello-cut, burst.
"""
import os
import socket
import ssl
import sys
import time

pid, port, count, step = int(sys.argv[1]), int(sys.argv[2]), int(sys.argv[3]), sys.argv[4]
settle = float(sys.argv[5]) if len(sys.argv) > 5 else 30.0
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


def hello_cut():
    s = connect()
    # A TLS record header and the start of a ClientHello, then silence.
    s.sendall(b"\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03")
    return s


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


def warm_up():
    """One full exchange first, so that the step does not pay for TLS's first use."""
    s = handshaken()
    ping(s)
    s.close()
    time.sleep(0.5)


def per_connection(make):
    warm_up()
    base_fds, base = open_fds(), rss_kib()
    held = [make() for _ in range(count)]
    settle_at(base_fds + count)
    grown = rss_kib() - base
    close_all(held, base_fds)
    return grown / count


if step == "start":
    print(f"resident at start:                  {rss_kib() / 1024:7.1f} MiB")
elif step == "handshaken":
    print(f"per idle connection (handshaken):   {per_connection(handshaken):7.1f} KiB  ({count} connections)")
elif step == "no-hello":
    print(f"per pending handshake (no hello):   {per_connection(connect):7.1f} KiB  ({count} connections)")
elif step == "hello-cut":
    print(f"per pending handshake (hello cut):  {per_connection(hello_cut):7.1f} KiB  ({count} connections)")
elif step == "burst":
    start = rss_kib()
    warm_up()
    base_fds = open_fds()
    burst = [handshaken() for _ in range(count)]
    for s in burst:
        ping(s)
    peak = rss_kib()
    close_all(burst, base_fds)
    print(f"resident at burst peak:             {peak / 1024:7.1f} MiB  ({count} connections, one /ping each)")
    time.sleep(settle)
    after = rss_kib()
    print(f"resident {settle:.0f} s after the burst:      {after / 1024:7.1f} MiB  "
          f"({(after - start) / 1024:+.1f} MiB from start; target within +20 MiB)")
else:
    sys.exit(f"unknown step {step}")
