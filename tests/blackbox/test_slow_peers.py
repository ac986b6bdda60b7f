"""Idle and slow peers of the HTTPS endpoint: deadlines and the connection cap."""
import os
import resource
import socket
import ssl
import threading
import time

import pytest

import harness

GET_PING = b"GET /ping HTTP/1.1\r\nHost: localhost\r\n\r\n"


@pytest.fixture
def endpoint(halvane):
    return halvane(args=["-disable-update-check"]).listen().start()


def wait_closed(sock, timeout=120):
    """Reads until the server ends the connection; the monotonic time then."""
    sock.settimeout(timeout)
    try:
        while sock.recv(4096):
            pass
    except (ssl.SSLError, ConnectionError):
        pass
    return time.monotonic()


def read_answer(sock):
    data = b""
    while b"\r\n\r\n" not in data or not data.endswith(b"1.26"):
        chunk = sock.recv(4096)
        assert chunk, data
        data += chunk
    return data


def test_waiting_peers_are_dropped(endpoint):
    # Each case returns how long the server held the connection from the
    # moment it started to wait; all run at once.
    def no_hello():
        s = socket.create_connection(("127.0.0.1", endpoint.https_port), timeout=30)
        start = time.monotonic()
        return wait_closed(s) - start

    def idle_after_handshake():
        s = endpoint.tls_connect()
        start = time.monotonic()
        return wait_closed(s) - start

    def idle_after_answer():
        s = endpoint.tls_connect()
        s.sendall(GET_PING)
        read_answer(s)
        start = time.monotonic()
        return wait_closed(s) - start

    def header_a_byte_a_second():
        s = endpoint.tls_connect()
        start = time.monotonic()
        s.settimeout(1.0)
        for byte in b"GET /ping HTTP/1.1\r\nX-Slow: " + b"a" * 100:
            try:
                s.sendall(bytes([byte]))
                if not s.recv(4096):
                    break
            except socket.timeout:
                continue
            except (ssl.SSLError, ConnectionError):
                break
        return time.monotonic() - start

    cases = {no_hello: (25, 40), idle_after_handshake: (55, 75), idle_after_answer: (55, 75),
             header_a_byte_a_second: (25, 40)}
    held = {}

    def run(case):
        held[case.__name__] = case()

    threads = [threading.Thread(target=run, args=(case,)) for case in cases]
    for t in threads:
        t.start()
    for t in threads:
        t.join(150)
    for case, (low, high) in cases.items():
        assert low <= held.get(case.__name__, -1) <= high, (case.__name__, held)
    assert endpoint.request("/ping").body == b"1.26"


def test_many_idle_connections_do_not_shut_out_the_pages(halvane):
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    if hard != resource.RLIM_INFINITY and hard < 1400:
        pytest.skip(f"this process may open only {hard} descriptors")
    resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, min(hard, 4096)), hard))
    try:
        # The program starts with a low soft limit under a hard one of 1024.
        e = halvane(binary="/usr/bin/prlimit",
                    args=["--nofile=512:1024", "--", harness.BINARY, "-disable-update-check"]).listen().start()
        with open(f"/proc/{e.pid}/limits") as f:
            assert [l.split()[3:5] for l in f if l.startswith("Max open files")] == [["1024", "1024"]]

        held = []
        try:
            for _ in range(1100):
                try:
                    held.append(e.tls_connect())
                except (ssl.SSLError, ConnectionError, socket.timeout) as error:
                    pytest.fail(f"connection {len(held) + 1} refused: {error!r}")
            for _ in range(3):
                assert e.request("/ping").body == b"1.26"
            assert len(os.listdir(f"/proc/{e.pid}/fd")) < 1024
            # The oldest made room; the newest are still served.
            wait_closed(held[0], timeout=10)
            held[-1].sendall(GET_PING)
            assert read_answer(held[-1]).startswith(b"HTTP/1.1 200")
        finally:
            for s in held:
                s.close()
    finally:
        resource.setrlimit(resource.RLIMIT_NOFILE, (soft, hard))
