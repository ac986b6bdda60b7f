"""The program under test: one wrapper that every black-box test starts,
reads and asks through.

A Program lives in a temporary profile (HOME, APPDATA and a hosts file under
its root; for a Windows build, a Wine prefix of its own, see wine.py), starts
the binary with a clean environment, waits for its log
lines, sends HTTPS requests to its endpoint and stops it. The `halvane`
fixture in conftest.py makes them and kills whatever is left at the end.
"""
import http.client
import json
import os
import re
import signal
import socket
import subprocess
import typing
import urllib.parse

import harness
import wine

LOADED = "loaded configuration: "
HTTPS_STARTED = "[START] https listener"


def ports_ini(https_port, tcp_port, extra="", **destinations):
    """An ini text with the listening ports, destination ports and `extra` lines."""
    lines = ["[ports]", "listening=1", f"httpsPort={https_port}", f"tcpPort={tcp_port}"]
    lines += [f"{name}={port}" for name, port in destinations.items()]
    return "\n".join(lines) + "\n" + extra


class Answer(typing.NamedTuple):
    """One answer of the endpoint; `headers` are the (name, value) pairs as sent."""
    status: int
    body: bytes
    headers: list

    def header(self, name):
        for key, value in self.headers:
            if key.lower() == name.lower():
                return value
        return None

    def text(self):
        return self.body.decode()

    def json(self):
        return json.loads(self.body)


class Program:
    """The program in a temporary profile under `root`.

    `env` adds or overrides settings (HALVANE_*); `binary` runs another build
    or a command that runs it (prlimit, say) with `args`; `pki` is the CA that
    the endpoint's certificate comes from, for requests.
    """

    def __init__(self, root, env=None, args=(), binary=None, cwd=None, pki=None):
        self.root = str(root)
        self.binary = binary or harness.BINARY
        self.windows = wine.is_windows_binary(self.binary)
        self.home = os.path.join(self.root, "home")
        self.hosts = os.path.join(self.root, "hosts")
        os.makedirs(self.root, exist_ok=True)
        if self.windows:
            # Wine sets the profile variables (APPDATA, USERPROFILE, ...) itself.
            self.wine_prefix = wine.make_prefix(self.root, self.home)
            self.appdata = os.path.join(self.home, "AppData", "Roaming")
        else:
            self.wine_prefix = None
            self.appdata = os.path.join(self.root, "appdata")
        os.makedirs(self.home, exist_ok=True)
        os.makedirs(self.appdata, exist_ok=True)
        if not os.path.exists(self.hosts):
            with open(self.hosts, "w") as f:
                f.write("127.0.0.1 localhost\n")
        self.log_path = os.path.join(self.home, "halvane.log")
        self.stdout_path = os.path.join(self.root, "stdout.txt")
        self.stderr_path = os.path.join(self.root, "stderr.txt")
        self.env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": self.home,
            "APPDATA": self.appdata,
            "HOSTS_PATH": self.hosts,
            "HALVANE_SETTINGS": os.path.join(self.root, "no-settings.json"),
            "HALVANE_CENTRAL_HOST": "127.0.0.1:9",
            "HALVANE_API_HOST": "127.0.0.1:9",
            "HALVANE_LOCAL_HOST": "localhost",
            "HALVANE_IRISPLUS_HOST": "irisplus.localhost",
            "LANG": "C.UTF-8",
        }
        if self.windows:
            self.env.update(wine.environment(self.wine_prefix))
        self.env.update(env or {})
        self.args = list(args)
        self.cwd = cwd or self.root
        self.pki = pki
        self.https_port = None
        self.tcp_port = None
        self.proc = None

    # ------------------------------------------------------------ profile

    def write_ini(self, text):
        with open(os.path.join(self.home, "halvane.ini"), "w") as f:
            f.write(text)

    def listen(self, extra="", **destinations):
        """Gives the program free HTTPS and TCP ports in its ini, so that
        programs may run side by side; `extra` lines and destination ports follow."""
        self.https_port = harness.free_port()
        self.tcp_port = harness.free_port()
        self.write_ini(ports_ini(self.https_port, self.tcp_port, extra, **destinations))
        return self

    # ------------------------------------------------------------ process

    def start(self, wait_for=None, stdout=None, timeout=60):
        """Starts the binary and waits for a log line holding `wait_for`: by
        default the HTTPS "[START]" line when listen() gave ports, else the
        loaded configuration; "" waits for nothing. `stdout` replaces the file
        that standard output goes to (a pipe's end, say)."""
        if wait_for is None:
            wait_for = HTTPS_STARTED if self.https_port else LOADED
        command = ["wine", self.binary] if self.windows else [self.binary]
        self.proc = subprocess.Popen(command + self.args, env=self.env, cwd=self.cwd,
                                     stdout=stdout if stdout is not None else open(self.stdout_path, "wb"),
                                     stderr=open(self.stderr_path, "wb"),
                                     stdin=subprocess.DEVNULL)
        # Start-up under a sanitizer on a loaded machine can take long; the
        # wait ends as soon as the line is there.
        if wait_for:
            assert self.wait_for_log(wait_for, timeout=timeout), (
                f"no line with {wait_for!r} (exit status {self.proc.poll()}):\n{self.log()}\n{self.stderr()}")
        return self

    def run(self, timeout=20):
        """Runs to its end; returns the exit code."""
        self.start(wait_for="")
        return self.proc.wait(timeout=timeout)

    @property
    def pid(self):
        return self.proc.pid

    def stop(self, sig=signal.SIGTERM, timeout=10):
        """Sends `sig` (SIGTERM is the tray's close entry) and returns the exit
        code; a program still running after `timeout` seconds is killed."""
        if self.windows and sig == signal.SIGTERM:
            # Wine ends a program on SIGTERM unannounced; SIGINT reaches it as
            # the console's Ctrl+C, its close request.
            sig = signal.SIGINT
        if self.proc.poll() is None:
            self.proc.send_signal(sig)
        try:
            return self.proc.wait(timeout=timeout)
        except subprocess.TimeoutExpired:
            self.kill()
            return self.proc.returncode

    def kill(self):
        if self.proc and self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait()
        if self.wine_prefix:
            wine.end_prefix(self.wine_prefix)

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.kill()

    # ------------------------------------------------------------ output

    def log(self):
        try:
            with open(self.log_path, "rb") as f:
                return f.read().decode("utf-8", "replace")
        except FileNotFoundError:
            return ""

    def log_lines(self):
        """The log's lines without their time stamps."""
        return [line[20:] for line in self.log().split("\n") if line]

    def stderr(self):
        with open(self.stderr_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def stdout(self):
        with open(self.stdout_path, "rb") as f:
            return f.read().decode("utf-8", "replace")

    def wait_for_log(self, pattern, timeout=15.0):
        """Waits for a line holding `pattern` (a text or a compiled regex); the line, or None."""
        def found():
            for line in self.log_lines():
                if (pattern.search(line) if isinstance(pattern, re.Pattern) else pattern in line):
                    return line
            return None
        return harness.wait_until(found, timeout)

    # ------------------------------------------------------------ endpoint

    def connection(self, timeout=120, port=None):
        """A connection to the HTTPS endpoint, for requests that share it."""
        return http.client.HTTPSConnection("localhost", port or self.https_port, context=self.pki.client_context(),
                                           timeout=timeout)

    def request(self, path, method="GET", headers=None, body=None, form=None, query=None, origin=None,
                conn=None, port=None, timeout=120):
        """One request to the endpoint, on a new connection unless `conn` is given.

        `form` (a dict) goes form-encoded as the body, `query` (a dict) is
        added to the path, `origin` is sent as the Origin header; a `body`
        without a length (an iterator) goes chunked.
        """
        if query is not None:
            path += "?" + urllib.parse.urlencode(query)
        headers = dict(headers or {})
        if form is not None:
            body = urllib.parse.urlencode(form)
            headers["Content-Type"] = "application/x-www-form-urlencoded"
        if origin is not None:
            headers["Origin"] = origin
        own = conn is None
        if own:
            conn = self.connection(timeout, port)
        try:
            conn.request(method, path, body=body, headers=headers)
            r = conn.getresponse()
            return Answer(r.status, r.read(), r.getheaders())
        finally:
            if own:
                conn.close()

    def config(self):
        """The "/config" document."""
        answer = self.request("/config")
        assert answer.status == 200, answer
        return answer.json()

    def tls_connect(self, timeout=30, rcvbuf=None):
        """A TLS connection to the endpoint that the test drives by hand;
        `rcvbuf` makes its receive buffer small."""
        plain = socket.socket()
        if rcvbuf:
            plain.setsockopt(socket.SOL_SOCKET, socket.SO_RCVBUF, rcvbuf)
        plain.settimeout(timeout)
        plain.connect(("127.0.0.1", self.https_port))
        return self.pki.client_context().wrap_socket(plain, server_hostname="localhost")
