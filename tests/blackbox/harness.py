"""Black-box harness: runs the built program against fake peers on 127.0.0.1.

Shared by every black-box test: a test PKI made with openssl at test time,
HTTPS and plain HTTP fake peers that record what they receive, a fake
error-report service, and small waiting helpers. The program itself is
started through program.Program.
"""
import http.server
import json
import os
import random
import socket
import ssl
import subprocess
import threading
import time

import pytest

import wine

BINARY = os.environ.get("HALVANE_BINARY", os.path.join(os.path.dirname(__file__), "../../build/halvane"))

# ---------------------------------------------------------------- platform of the binary

# A Windows build (a .exe, run under Wine) joins paths with "\\" and words
# file errors as the system does.
WINDOWS = wine.is_windows_binary(BINARY)
SEP = "\\" if WINDOWS else "/"


def skip_on_windows(reason):
    """Marks a case whose behaviour has no meaning for the Windows build."""
    return pytest.mark.skipif(WINDOWS, reason=reason)


def join_path(directory, name):
    """`directory` joined with `name` the way the program joins them."""
    return directory + name if directory.endswith(("/", SEP)) else directory + SEP + name


# The reason at the end of a failed file operation's text: POSIX's words, and
# on Windows the system's (Wine's short ones and Windows' own sentences).
_FILE_PROBLEMS = {
    "missing_file": ("No such file or directory", ("File not found", "The system cannot find the file specified")),
    "missing_folder": ("No such file or directory", ("Path not found", "The system cannot find the path specified")),
    "access_denied": ("Permission denied", ("Access denied", "Access is denied")),
}


def file_problem_lines(before, problem, after=" "):
    """The lines `before` + a wording of `problem` + `after`, one for each wording of this platform."""
    posix, windows = _FILE_PROBLEMS[problem]
    return [before + reason + after for reason in (windows if WINDOWS else (posix,))]


def _ephemeral_ports():
    try:
        with open("/proc/sys/net/ipv4/ip_local_port_range") as f:
            low, high = (int(v) for v in f.read().split())
            return low, high
    except (OSError, ValueError):
        return 32768, 60999


def free_port():
    """A port free now, for a program to listen on later. It comes from below
    the ephemeral range: a port the kernel hands out to a peer that binds port
    0 (a fake service of a test running beside this one) could be taken in
    between, and the program, whose HTTPS listener fails silently, would
    leave the test talking to that peer."""
    low, _ = _ephemeral_ports()
    first = max(1024, low - 12000)
    while True:
        port = random.randrange(first, low)
        with socket.socket() as s:
            try:
                s.bind(("127.0.0.1", port))
            except OSError:
                continue
            return port


def listening(port):
    """True when something accepts connections on 127.0.0.1:`port`."""
    with socket.socket() as s:
        return s.connect_ex(("127.0.0.1", port)) == 0


def wait_until(predicate, timeout=10.0, interval=0.02):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        value = predicate()
        if value:
            return value
        time.sleep(interval)
    return predicate()


# ---------------------------------------------------------------- PKI

class Pki:
    """A test CA and one server certificate for localhost and 127.0.0.1."""

    def __init__(self, directory):
        self.dir = directory
        self.ca_cert = os.path.join(directory, "ca.pem")
        self.ca_key = os.path.join(directory, "ca.key")
        self.cert = os.path.join(directory, "server.pem")
        self.key = os.path.join(directory, "server.key")
        run = lambda *args: subprocess.run(args, check=True, capture_output=True)
        # Far from their end: the program warns of a certificate that ends within 30 days.
        run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "90",
            "-subj", "/CN=halvane test CA", "-keyout", self.ca_key, "-out", self.ca_cert,
            "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign")
        csr = os.path.join(directory, "server.csr")
        run("openssl", "req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=localhost",
            "-keyout", self.key, "-out", csr)
        ext = os.path.join(directory, "server.ext")
        with open(ext, "w") as f:
            f.write("subjectAltName=DNS:localhost,IP:127.0.0.1\n"
                    "keyUsage=digitalSignature,keyEncipherment\nextendedKeyUsage=serverAuth\n")
        run("openssl", "x509", "-req", "-in", csr, "-CA", self.ca_cert, "-CAkey", self.ca_key,
            "-CAcreateserial", "-days", "90", "-extfile", ext, "-out", self.cert)

    def client_context(self):
        ctx = ssl.create_default_context(cafile=self.ca_cert)
        return ctx


# ---------------------------------------------------------------- fake peers

class Recorded:
    def __init__(self, method, path, headers, body):
        self.method = method
        self.path = path
        self.headers = headers
        self.body = body

    def __repr__(self):
        return f"<{self.method} {self.path} {len(self.body)} bytes>"


class _PeerServer(http.server.ThreadingHTTPServer):
    # Load tests open hundreds of connections at once.
    request_queue_size = 256
    # Set for HTTPS: each connection's handshake runs on its own thread, so a
    # slow client never holds up the others.
    tls = None

    def finish_request(self, request, client_address):
        if self.tls is not None:
            try:
                request = self.tls.wrap_socket(request, server_side=True)
            except OSError:
                return
        super().finish_request(request, client_address)


class FakePeer:
    """An HTTP(S) server on 127.0.0.1 that records requests.

    `routes` maps a path (without query) to a function(Recorded) returning
    (status, headers dict, body bytes); unknown paths get 404. A route may
    sleep to hold its answer back. `port` 0 takes a free port; a fixed port
    that is taken raises OSError.
    """

    def __init__(self, pki=None, routes=None, port=0):
        self.routes = dict(routes or {})
        self.requests = []
        self.lock = threading.Lock()
        peer = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def handle_any(self):
                length = int(self.headers.get("Content-Length") or 0)
                if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
                    body = self._read_chunked()
                else:
                    body = self.rfile.read(length) if length else b""
                rec = Recorded(self.command, self.path, dict(self.headers.items()), body)
                with peer.lock:
                    peer.requests.append(rec)
                route = peer.routes.get(self.path.split("?")[0])
                status, headers, payload = route(rec) if route else (404, {}, b"not found")
                if isinstance(payload, str):
                    payload = payload.encode()
                self.send_response(status)
                for k, v in headers.items():
                    self.send_header(k, v)
                self.send_header("Content-Length", str(len(payload)))
                self.end_headers()
                self.wfile.write(payload)

            def _read_chunked(self):
                data = b""
                while True:
                    size = int(self.rfile.readline().strip(), 16)
                    if size == 0:
                        self.rfile.readline()
                        return data
                    data += self.rfile.read(size)
                    self.rfile.readline()

            do_GET = do_POST = do_PUT = do_DELETE = do_PATCH = handle_any

        self.server = _PeerServer(("127.0.0.1", port), Handler)
        self.server.daemon_threads = True
        if pki is not None:
            ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            ctx.load_cert_chain(pki.cert, pki.key)
            self.server.tls = ctx
        self.port = self.server.server_address[1]
        self.host = f"127.0.0.1:{self.port}"
        self.thread = threading.Thread(target=self.server.serve_forever, daemon=True)
        self.thread.start()

    def received(self, path=None):
        with self.lock:
            return [r for r in self.requests if path is None or r.path.split("?")[0] == path]

    def close(self):
        self.server.shutdown()
        self.server.server_close()


class FakeErrorReports(FakePeer):
    """Records error-report envelopes; `dsn` points the program at it."""

    PUBLIC = "0123456789abcdef0123456789abcdef"
    SECRET = "fedcba9876543210fedcba9876543210"

    def __init__(self):
        super().__init__(routes={"/api/42/envelope/": lambda rec: (200, {}, b"{}")})
        self.dsn = f"http://{self.PUBLIC}:{self.SECRET}@127.0.0.1:{self.port}/42"

    def events(self):
        out = []
        for rec in self.received("/api/42/envelope/"):
            lines = rec.body.split(b"\n")
            out.append(json.loads(lines[2]))
        return out

    def texts(self):
        """The texts of the reports received so far: an exception's value or a message."""
        texts = []
        for event in self.events():
            if "exception" in event:
                texts.append(event["exception"]["values"][0]["value"])
            else:
                texts.append(event["message"]["formatted"])
        return texts
