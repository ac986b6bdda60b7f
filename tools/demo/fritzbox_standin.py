#!/usr/bin/env python3
"""A stand-in for the agency's FRITZ!Box in the demo profile.

Two listeners on 127.0.0.1:
- the call monitor: keeps every connection open and, after each dial, sends
  one call-monitor line, so the program has something to forward to the
  central webhook;
- the TR-064 control endpoint: demands HTTP Digest authentication (MD5,
  qop "auth") with the demo account, writes each dial request to the demo
  journal and answers it as a FRITZ!Box would.

usage: fritzbox_standin.py USER PASSWORD
"""
import datetime
import http.server
import re
import secrets
import socket
import sys
import threading

import digest
import standin

REALM = "F!Box SOAP-Auth"

ANSWER = """<?xml version="1.0"?>
<s:Envelope xmlns:s="http://schemas.xmlsoap.org/soap/envelope/" \
s:encodingStyle="http://schemas.xmlsoap.org/soap/encoding/">
<s:Body><u:X_AVM-DE_DialNumberResponse xmlns:u="urn:dslforum-org:service:X_VoIP:1"></u:X_AVM-DE_DialNumberResponse>
</s:Body></s:Envelope>"""


class CallMonitor:
    """Accepts connections and keeps them; `send` writes a line to each."""

    def __init__(self):
        self.listener = socket.create_server(("127.0.0.1", 0))
        self.port = self.listener.getsockname()[1]
        self.connections = []
        self.lock = threading.Lock()
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            conn, _ = self.listener.accept()
            with self.lock:
                self.connections.append(conn)
            standin.record("FRITZ!Box", "call monitor connected")

    def send(self, line):
        with self.lock:
            for conn in list(self.connections):
                try:
                    conn.sendall(line.encode())
                except OSError:
                    self.connections.remove(conn)


class Box:
    def __init__(self, user, password):
        self.user = user
        self.password = password
        self.nonce = secrets.token_hex(16)
        self.monitor = CallMonitor()

    def authorised(self, method, header):
        return digest.authorised(header, method, self.user, self.password, REALM, self.nonce)

    def dialled(self, body):
        found = re.search(r"<NewX_AVM-DE_PhoneNumber>(.*)</NewX_AVM-DE_PhoneNumber>", body, re.S)
        number = found.group(1) if found else ""
        standin.record("FRITZ!Box", "dial request (TR-064)", number=number)
        stamp = datetime.datetime.now().strftime("%d.%m.%y %H:%M:%S")
        self.monitor.send(f"{stamp};CALL;0;10;4711;{number};SIP0;\r\n")


def make_handler(box):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def do_POST(self):
            body = self.rfile.read(int(self.headers.get("Content-Length") or 0)).decode("utf-8", "replace")
            if not box.authorised(self.command, self.headers.get("Authorization", "")):
                if self.headers.get("Authorization"):
                    standin.record("FRITZ!Box", "refused: wrong login or password")
                self.reply(401, "<html><body>401 Unauthorized</body></html>", {
                    "WWW-Authenticate": f'Digest realm="{REALM}", nonce="{box.nonce}", algorithm=MD5, qop="auth"'})
                return
            box.dialled(body)
            self.reply(200, ANSWER, {"Content-Type": 'text/xml; charset="utf-8"'})

        def reply(self, status, text, headers):
            payload = text.encode()
            self.send_response(status)
            for name, value in headers.items():
                self.send_header(name, value)
            self.send_header("Content-Length", str(len(payload)))
            self.end_headers()
            self.wfile.write(payload)

        def log_message(self, fmt, *args):
            sys.stderr.write("[FRITZ!Box stand-in] " + (fmt % args) + "\n")

    return Handler


def main():
    box = Box(sys.argv[1], sys.argv[2])
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), make_handler(box))
    server.daemon_threads = True
    standin.announce(tr064=server.server_address[1], monitor=box.monitor.port)
    standin.serve_until_interrupted(server.serve_forever)


if __name__ == "__main__":
    main()
