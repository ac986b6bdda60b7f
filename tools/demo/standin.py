"""What the demo's stand-ins share: telling the launcher where they listen,
and writing what they received to the profile's journal, which the demo page
shows through the central simulator.
"""
import datetime
import http.server
import json
import os
import signal
import ssl
import sys
import threading

JOURNAL_VARIABLE = "HALVANE_DEMO_JOURNAL"

_journal_lock = threading.Lock()


def announce(**ports):
    """One line on standard output: the launcher waits for it, so a stand-in
    counts as started only once its sockets listen."""
    sys.stdout.write(json.dumps(ports) + "\n")
    sys.stdout.flush()


def record(peer, what, **details):
    """Appends one entry to the journal named by HALVANE_DEMO_JOURNAL; without it, to standard error."""
    entry = {"time": datetime.datetime.now().strftime("%H:%M:%S"), "peer": peer, "what": what, **details}
    line = json.dumps(entry, ensure_ascii=False) + "\n"
    path = os.environ.get(JOURNAL_VARIABLE)
    with _journal_lock:
        if not path:
            sys.stderr.write(line)
            return
        # One write per entry: the stand-ins are separate processes appending to one file.
        fd = os.open(path, os.O_WRONLY | os.O_APPEND | os.O_CREAT, 0o644)
        try:
            os.write(fd, line.encode())
        finally:
            os.close(fd)


def read_journal(path, limit=40):
    """The last `limit` entries of the journal, oldest first."""
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            lines = f.read().splitlines()
    except FileNotFoundError:
        return []
    entries = []
    for line in lines[-limit:]:
        try:
            entries.append(json.loads(line))
        except ValueError:
            continue
    return entries


def shorten(text, limit=200):
    return text if len(text) <= limit else text[:limit] + f"... ({len(text)} characters)"


def serve_until_interrupted(serve):
    """Runs `serve`; Ctrl-C or SIGTERM ends the stand-in without a traceback."""
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    try:
        serve()
    except KeyboardInterrupt:
        pass


class TlsHttpServer(http.server.ThreadingHTTPServer):
    """HTTPS on 127.0.0.1 whose handshakes run on each connection's own
    thread: a browser's idle pre-connection never holds up the others."""

    daemon_threads = True

    def __init__(self, port, handler, cert, key):
        super().__init__(("127.0.0.1", port), handler)
        self.tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        self.tls.load_cert_chain(cert, key)

    def finish_request(self, request, client_address):
        try:
            request = self.tls.wrap_socket(request, server_side=True)
        except OSError:
            return
        super().finish_request(request, client_address)
