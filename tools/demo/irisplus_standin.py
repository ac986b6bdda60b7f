#!/usr/bin/env python3
"""A stand-in for the local web server of IRIS.plus in the demo profile.

Serves HTTPS on 127.0.0.1 with the demo certificate; the program sends the
booking data as the query value "request" of a GET, which is written to the
demo journal and answered 200.

usage: irisplus_standin.py CERT KEY [PORT]   (0 or none: a free port)
"""
import http.server
import sys
import urllib.parse

import standin


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def do_GET(self):
        query = urllib.parse.urlsplit(self.path).query
        data = urllib.parse.parse_qs(query, keep_blank_values=True).get("request", [""])[0]
        standin.record("IRIS.plus", "booking data over HTTPS", bytes=len(data.encode()), data=standin.shorten(data))
        answer = b"OK"
        self.send_response(200)
        self.send_header("Content-Type", "text/plain; charset=utf-8")
        self.send_header("Content-Length", str(len(answer)))
        self.end_headers()
        self.wfile.write(answer)

    def log_message(self, fmt, *args):
        sys.stderr.write("[IRIS.plus stand-in] " + (fmt % args) + "\n")


def main():
    cert, key = sys.argv[1], sys.argv[2]
    port = int(sys.argv[3]) if len(sys.argv) > 3 else 0
    server = standin.TlsHttpServer(port, Handler, cert, key)
    standin.announce(irisplus=server.server_address[1])
    standin.serve_until_interrupted(server.serve_forever)


if __name__ == "__main__":
    main()
