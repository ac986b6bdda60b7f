"""Fakes of the local programs that take booking data over plain TCP
(IRIS.plus's TCP port, Shopholidays), and a sender for the TCP intake.

Fixed ports (13000, 4747, 5322) may be taken by something else on the
machine: the `claim_*` helpers give None then, and the tests skip.
"""
import socket
import threading

import harness


class TcpReceiver:
    """Listens on 127.0.0.1:`port` (0: a free port), reads each connection to
    the peer's end, answers nothing, and records the bytes of each."""

    def __init__(self, port=0):
        self.sock = socket.socket()
        self.sock.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.sock.bind(("127.0.0.1", port))
        self.sock.listen(64)
        self.port = self.sock.getsockname()[1]
        self.lock = threading.Lock()
        self.received = []
        self.thread = threading.Thread(target=self._serve, daemon=True)
        self.thread.start()

    def _serve(self):
        while True:
            try:
                conn, _ = self.sock.accept()
            except OSError:
                return
            threading.Thread(target=self._read, args=(conn,), daemon=True).start()

    def _read(self, conn):
        data = b""
        with conn:
            while chunk := conn.recv(65536):
                data += chunk
        with self.lock:
            self.received.append(data)

    def deliveries(self):
        with self.lock:
            return list(self.received)

    def wait_for(self, count, timeout=15.0):
        return harness.wait_until(lambda: len(self.deliveries()) >= count, timeout)

    def close(self):
        # shutdown wakes the accepting thread; close alone would leave the port listening.
        try:
            self.sock.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.sock.close()


class RefusingPort:
    """Holds 127.0.0.1:`port` bound without listening: connections are refused."""

    def __init__(self, port=0):
        self.sock = socket.socket()
        self.sock.bind(("127.0.0.1", port))
        self.port = self.sock.getsockname()[1]

    def close(self):
        self.sock.close()


def claim(make, *args, **kwargs):
    """make(*args) or None when its fixed port is taken."""
    try:
        return make(*args, **kwargs)
    except OSError:
        return None


def connect(port, timeout=120.0):
    """A connection to the TCP intake. A refused connection is tried again for
    a while: the intake opens a moment after its start line."""
    def attempt():
        try:
            return socket.create_connection(("127.0.0.1", port), timeout=timeout)
        except ConnectionRefusedError:
            return None
    conn = harness.wait_until(attempt, timeout=15.0, interval=0.05)
    assert conn, f"nothing accepts on port {port}"
    return conn


def deliver(port, data, timeout=120.0):
    """Writes `data` to the TCP intake, ends the sending side and waits up to
    `timeout` seconds for each read until the program closes the connection;
    returns what came back."""
    with connect(port, timeout) as conn:
        conn.sendall(data)
        conn.shutdown(socket.SHUT_WR)
        answer = b""
        while chunk := conn.recv(65536):
            answer += chunk
        return answer
