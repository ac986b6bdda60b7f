"""Fake FRITZ!Box peers and a Digest-protected web server for the telephony tests.

TcpPeer is the call monitor: it accepts connections and sends chosen text; it
never answers what it receives, so it also stands for a FRITZ!Box that
accepts and then stays silent. Tr064 is the TR-064 control endpoint: it
demands Digest authentication (RFC 2617, qop "auth", MD5) and records the
requests that passed. Lighttpd runs Debian's lighttpd with mod_auth in digest
mode on a free loopback port, as a Digest implementation written elsewhere.
"""
import errno
import http.server
import os
import secrets
import shutil
import socket
import subprocess
import sys
import threading
import time

import harness

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tools", "demo"))
import digest  # noqa: E402


class TcpPeer:
    """Accepts TCP connections on 127.0.0.1 and keeps them open."""

    def __init__(self, port=0):
        self.listener = socket.socket()
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", port))
        self.listener.listen(16)
        self.port = self.listener.getsockname()[1]
        self.connections = []
        self.lock = threading.Lock()
        threading.Thread(target=self._accept, daemon=True).start()

    @classmethod
    def on_fixed_port(cls, port, timeout=30.0):
        """A peer on a given port, waiting while another run holds it."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                return cls(port)
            except OSError as e:
                if e.errno != errno.EADDRINUSE or time.monotonic() > deadline:
                    raise
                time.sleep(0.2)

    def _accept(self):
        while True:
            try:
                conn, _ = self.listener.accept()
            except OSError:
                return
            with self.lock:
                self.connections.append(conn)

    def count(self):
        with self.lock:
            return len(self.connections)

    def wait_connections(self, n, timeout=10.0):
        return harness.wait_until(lambda: self.count() >= n, timeout)

    def send(self, data):
        """Sends to the latest connection in one write."""
        with self.lock:
            conn = self.connections[-1]
        conn.sendall(data if isinstance(data, bytes) else data.encode())

    def close_connections(self):
        with self.lock:
            for conn in self.connections:
                conn.close()

    def close(self):
        """Closes the connections and the port: later connects are refused."""
        self.close_connections()
        # close() alone leaves the port listening while the accept thread waits in accept().
        try:
            self.listener.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        self.listener.close()


class Tr064:
    """A TR-064 control endpoint that demands Digest authentication.

    `passed` holds the authenticated requests (harness.Recorded); `challenged`
    counts the answers 401. The answer body of an authenticated request is
    `answer`.
    """

    REALM = "F!Box SOAP-Auth"

    def __init__(self, user, password, port=0, answer="<ok/>"):
        self.user = user
        self.password = password
        self.answer = answer
        self.nonce = secrets.token_hex(16)
        self.passed = []
        self.challenged = 0
        self.lock = threading.Lock()
        box = self

        class Handler(http.server.BaseHTTPRequestHandler):
            protocol_version = "HTTP/1.1"

            def log_message(self, *args):
                pass

            def do_POST(self):
                body = self.rfile.read(int(self.headers.get("Content-Length") or 0))
                if not box.authorised(self.command, self.headers.get("Authorization", "")):
                    with box.lock:
                        box.challenged += 1
                    self.reply(401, b"unauthorised", {
                        "WWW-Authenticate": f'Digest realm="{box.REALM}", nonce="{box.nonce}", '
                                            'algorithm=MD5, qop="auth"'})
                    return
                with box.lock:
                    box.passed.append(harness.Recorded(self.command, self.path, dict(self.headers.items()), body))
                self.reply(200, box.answer.encode(), {"Content-Type": 'text/xml; charset="utf-8"'})

            def reply(self, status, payload, headers):
                self.send_response(status)
                for k, v in headers.items():
                    self.send_header(k, v)
                self.send_header("Content-Length", str(len(payload)))
                self.end_headers()
                self.wfile.write(payload)

        self.server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
        self.server.daemon_threads = True
        self.port = self.server.server_address[1]
        threading.Thread(target=self.server.serve_forever, daemon=True).start()

    def authorised(self, method, header):
        return digest.authorised(header, method, self.user, self.password, self.REALM, self.nonce)

    def received(self):
        with self.lock:
            return list(self.passed)

    def close(self):
        self.server.shutdown()
        self.server.server_close()


# A shell script: it starts quickly enough for the dial's 5 s time-out on a busy machine.
CGI_SCRIPT = """printf 'Content-Type: text/plain\\r\\n\\r\\n'
printf 'user=%s soapaction=%s\\n' "$REMOTE_USER" "$HTTP_SOAPACTION"
head -c "${CONTENT_LENGTH:-0}"
"""


class Lighttpd:
    """lighttpd on 127.0.0.1 guarding /upnp/ with Digest; the control URL
    upnp/control/x_voip is a CGI script that echoes the user and the body."""

    REALM = "F!Box SOAP-Auth"

    def __init__(self, directory, user, password):
        self.dir = str(directory)
        binary = shutil.which("lighttpd") or "/usr/sbin/lighttpd"
        control = os.path.join(self.dir, "www", "upnp", "control")
        os.makedirs(control)
        with open(os.path.join(control, "x_voip"), "w") as f:
            f.write(CGI_SCRIPT)
        with open(os.path.join(self.dir, "htdigest"), "w") as f:
            f.write(f"{user}:{self.REALM}:{digest.md5(f'{user}:{self.REALM}:{password}')}\n")
        self.port = harness.free_port()
        conf = os.path.join(self.dir, "lighttpd.conf")
        with open(conf, "w") as f:
            f.write(f"""
server.modules = ("mod_auth", "mod_authn_file", "mod_cgi")
server.document-root = "{self.dir}/www"
server.bind = "127.0.0.1"
server.port = {self.port}
server.errorlog = "{self.dir}/error.log"
auth.backend = "htdigest"
auth.backend.htdigest.userfile = "{self.dir}/htdigest"
auth.require = ("/upnp/" => ("method" => "digest", "realm" => "{self.REALM}", "require" => "valid-user"))
cgi.assign = ("/x_voip" => "/bin/sh")
""")
        self.proc = subprocess.Popen([binary, "-D", "-f", conf], stdout=subprocess.DEVNULL,
                                     stderr=open(os.path.join(self.dir, "stderr.txt"), "wb"))
        if not harness.wait_until(lambda: harness.listening(self.port), 10.0):
            self.close()
            raise RuntimeError("lighttpd did not start: " + self.errors())

    def errors(self):
        text = ""
        for name in ("stderr.txt", "error.log"):
            try:
                with open(os.path.join(self.dir, name)) as f:
                    text += f.read()
            except FileNotFoundError:
                pass
        return text

    def close(self):
        if self.proc.poll() is None:
            self.proc.terminate()
            self.proc.wait(timeout=10)
