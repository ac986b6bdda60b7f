"""Client side of bench/light_load_counts.sh: the light load's two kinds of
request, paced, with a pause between warming up and the measured part, so
that a counter (callgrind, strace) is switched on around the measured part.

    light_load_counts.py keep-alive PORT COUNT READY GO DONE
    light_load_counts.py new-connections PORT COUNT READY GO DONE

It creates the file READY once warm, waits for GO, sends COUNT requests (one
keep-alive connection at 20/s, or one resumed connection per request at
5/s), then creates DONE.
"""
import os
import socket
import sys
import time

from light_load import KEEP_ALIVE_RATE, NEW_CONNECTION_RATE, REQUEST, REQUEST_AND_CLOSE, tls_context


def measured(one, warm_ups, count, rate, ready, go):
    """Sends `warm_ups` requests, says READY, waits for GO, then sends `count` at `rate` per second."""
    for _ in range(warm_ups):
        one()
    open(ready, "w").close()
    while not os.path.exists(go):
        time.sleep(0.02)
    for _ in range(count):
        one()
        time.sleep(1 / rate)


def keep_alive(port, count, ready, go):
    s = tls_context().wrap_socket(socket.create_connection(("127.0.0.1", port)), server_hostname="localhost")

    def one():
        s.sendall(REQUEST)
        answer = b""
        while not answer.endswith(b"1.26"):
            answer += s.recv(4096)

    measured(one, 5, count, KEEP_ALIVE_RATE, ready, go)
    return s


def new_connections(port, count, ready, go):
    context, session = tls_context(), None

    def one():
        nonlocal session
        raw = socket.create_connection(("127.0.0.1", port))
        with context.wrap_socket(raw, server_hostname="localhost", session=session) as s:
            s.sendall(REQUEST_AND_CLOSE)
            while s.recv(4096):
                pass
            session = s.session

    measured(one, 3, count, NEW_CONNECTION_RATE, ready, go)


def main():
    kind, port, count, ready, go, done = sys.argv[1:7]
    held = (keep_alive if kind == "keep-alive" else new_connections)(int(port), int(count), ready, go)
    # The server's closing work belongs to the next part, not to this one.
    open(done, "w").close()
    time.sleep(1)
    del held


if __name__ == "__main__":
    main()
