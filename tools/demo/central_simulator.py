#!/usr/bin/env python3
"""A local simulator of the central services for the demo profile.

Serves HTTPS on 127.0.0.1 with the demo certificate and answers the central
calls the program makes, so the demo runs without any outside service.
Each route is a function(handler, body) returning (status, content type, body).

usage: central_simulator.py PORT CERT KEY
"""
import http.server
import json
import ssl
import sys
import urllib.parse


def default_config(handler, body):
    return 200, "application/json", json.dumps({"startAmadeusOnDemand": True})


def update_check(handler, body):
    return 200, "application/json", json.dumps({"UpdateBinary": ""})


def form_value(body, key):
    values = urllib.parse.parse_qs(body.decode("utf-8", "replace"), keep_blank_values=True)
    return values.get(key, [""])[0]


def ostra_import(handler, body):
    xml = form_value(body, "xml")
    return 200, "text/plain; charset=utf-8", f"imported {len(xml.encode())} bytes"


def convert(handler, body):
    # The demo converter hands GATE2MX data back unchanged.
    return 200, "text/xml; charset=utf-8", form_value(body, "data")


def blackbox_upload(handler, body):
    # The demo archive accepts every CRS file and keeps none.
    return 200, "text/plain; charset=utf-8", f"archived {len(body)} bytes"


def webstart_sso(handler, body):
    # /webstart/v1/sso/<identifier>/<token>: every token signs on with demo values.
    identifier = urllib.parse.unquote(handler.path.split("?")[0].split("/")[4])
    params = {
        "cosmo": {"username": "demo", "password": "demo", "expedient": "1"},
        "bistro": {"agency": "DEMO", "hash": "demo"},
        "sabre-red": {"terminal": "DEMO1", "username": "demo", "pcc": "DEMO"},
    }
    if identifier not in params:
        return 404, "application/json", "{}"
    return 200, "application/json", json.dumps(params[identifier])


# Exact paths; a path ending in "/" also matches everything below it.
ROUTES = {
    "/halvane/config/0000.json": default_config,
    "/cdn/halvane-xt/update.php": update_check,
    "/ostra/import/": ostra_import,
    "/halvane/convert": convert,
    "/blackbox/upload": blackbox_upload,
    "/webstart/v1/sso/": webstart_sso,
}


def find_route(path):
    path = path.split("?")[0]
    if path in ROUTES:
        return ROUTES[path]
    for prefix, route in ROUTES.items():
        if prefix.endswith("/") and path.startswith(prefix):
            return route
    return None


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def handle_any(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        route = find_route(self.path)
        status, content_type, payload = route(self, body) if route else (404, "text/plain", "not found")
        if isinstance(payload, str):
            payload = payload.encode()
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(payload)))
        self.end_headers()
        self.wfile.write(payload)

    do_GET = do_POST = handle_any

    def log_message(self, fmt, *args):
        sys.stderr.write("[central simulator] " + (fmt % args) + "\n")


def main():
    port, cert, key = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
