#!/usr/bin/env python3
"""A local simulator of the central services for the demo profile.

Serves HTTPS on 127.0.0.1 with the demo certificate and answers the central
calls the program makes, so the demo runs without any outside service. With a
profile (written by launcher.py) it also serves the demo back-office page
under /demo/ and the page's own calls under /demo/api/: the tail of the
program's log, the stand-ins' journal, the archive, and a demo CRS file
dropped into the watched directory.
Each route is a function(handler, body) returning (status, content type, body).

usage: central_simulator.py PORT CERT KEY [PROFILE_JSON]
"""
import datetime
import http.server
import json
import os
import sys
import urllib.parse

import standin

PAGE_DIR = os.path.join(os.path.dirname(os.path.abspath(__file__)), "page")
PAGE_FILES = {
    "/demo/": ("index.html", "text/html; charset=utf-8"),
    "/demo/demo.css": ("demo.css", "text/css; charset=utf-8"),
    "/demo/demo.js": ("demo.js", "text/javascript; charset=utf-8"),
}
LOG_TAIL_LINES = 80


def default_config(handler, body):
    return 200, "application/json", json.dumps({"startAmadeusOnDemand": True})


def update_check(handler, body):
    return 200, "application/json", json.dumps({"UpdateBinary": ""})


def form_value(body, key):
    values = urllib.parse.parse_qs(body.decode("utf-8", "replace"), keep_blank_values=True)
    return values.get(key, [""])[0]


def ostra_import(handler, body):
    xml = form_value(body, "xml")
    standin.record("central services", "Ostra import", bytes=len(xml.encode()), data=standin.shorten(xml))
    return 200, "text/plain; charset=utf-8", f"imported {len(xml.encode())} bytes"


def convert(handler, body):
    # The demo converter hands GATE2MX data back unchanged.
    return 200, "text/xml; charset=utf-8", form_value(body, "data")


def blackbox_upload(handler, body):
    # The demo archive accepts every CRS file; with a profile it keeps them there.
    name = os.path.basename(handler.headers.get("Tamsa-Name") or "unnamed")
    owner = handler.headers.get("Tamsa-Owner") or ""
    crs_type = handler.headers.get("Tamsa-Type") or ""
    profile = handler.server.profile
    if profile:
        os.makedirs(profile["archive"], exist_ok=True)
        with open(os.path.join(profile["archive"], f"{owner}-{crs_type}-{name}"), "wb") as f:
            f.write(body)
    standin.record("central services", "archive upload", name=name, agency=owner, type=crs_type, bytes=len(body))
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
    standin.record("central services", "sign-on check", identifier=identifier)
    return 200, "application/json", json.dumps(params[identifier])


def phone_settings(handler, body):
    # Any API token but an empty one opens the demo FRITZ!Box.
    fritzbox = (handler.server.profile or {}).get("fritzbox")
    if not handler.headers.get("X-API-SECRET") or not fritzbox:
        return 403, "text/plain; charset=utf-8", "Invalid access key"
    return 200, "application/json", json.dumps({
        "fb_login": fritzbox["login"], "fb_password": fritzbox["password"], "fb_host": "127.0.0.1",
        "fb_port": str(fritzbox["tr064"]), "fb_monitor_port": str(fritzbox["monitor"])})


def phone_webhook(handler, body):
    standin.record("central services", "call-monitor webhook", text=body.decode("utf-8", "replace"))
    return 200, "text/plain; charset=utf-8", ""


# ---------------------------------------------------------------- the demo page's own calls

def demo_page(handler, body):
    name, content_type = PAGE_FILES[handler.path.split("?")[0]]
    with open(os.path.join(PAGE_DIR, name), "rb") as f:
        return 200, content_type, f.read()


def demo_root(handler, body):
    return 302, "text/plain; charset=utf-8", "/demo/"


def demo_profile(handler, body):
    p = handler.server.profile
    return 200, "application/json", json.dumps({
        "endpoint": f"https://{p['local_host']}:{p['https_port']}",
        "tcpPort": p["tcp_port"],
        "crsDirectory": p["crs_directory"],
        "logFile": p["log_file"],
        "caFile": p["ca_file"],
    })


def demo_state(handler, body):
    p = handler.server.profile
    try:
        with open(p["log_file"], encoding="utf-8", errors="replace") as f:
            log = f.read().splitlines()[-LOG_TAIL_LINES:]
    except FileNotFoundError:
        log = []
    archive = []
    if os.path.isdir(p["archive"]):
        for name in sorted(os.listdir(p["archive"])):
            archive.append({"name": name, "bytes": os.path.getsize(os.path.join(p["archive"], name))})
    return 200, "application/json", json.dumps(
        {"log": log, "journal": standin.read_journal(p["journal"]), "archive": archive}, ensure_ascii=False)


def demo_drop(handler, body):
    # Written beside the watched directory and moved in: the watcher reports
    # the file once and complete.
    p = handler.server.profile
    name = "demo-" + datetime.datetime.now().strftime("%Y%m%d-%H%M%S-%f") + ".crs"
    staging = os.path.join(os.path.dirname(p["crs_directory"].rstrip("/")), "." + name)
    with open(staging, "w") as f:
        f.write(f"DEMO CRS FILE {name}\nPNR ABC123 / FRA-PMI / 2 ADT\n")
    os.rename(staging, os.path.join(p["crs_directory"], name))
    return 200, "application/json", json.dumps({"dropped": name, "directory": p["crs_directory"]})


# Exact paths; a path ending in "/" also matches everything below it.
ROUTES = {
    "/halvane/config/0000.json": default_config,
    "/cdn/halvane-xt/update.php": update_check,
    "/ostra/import/": ostra_import,
    "/halvane/convert": convert,
    "/blackbox/upload": blackbox_upload,
    "/webstart/v1/sso/": webstart_sso,
    "/tamsa/phone-system/api/organisation_configuration/": phone_settings,
    "/tamsa/phone-system/webhook/": phone_webhook,
}

DEMO_ROUTES = {
    "/": demo_root,
    "/demo": demo_root,
    **{path: demo_page for path in PAGE_FILES},
    "/demo/api/profile": demo_profile,
    "/demo/api/state": demo_state,
    "/demo/api/drop": demo_drop,
}


def find_route(routes, path):
    path = path.split("?")[0]
    if path in routes:
        return routes[path]
    for prefix, route in routes.items():
        if prefix.endswith("/") and prefix != "/" and path.startswith(prefix):
            return route
    return None


class Server(standin.TlsHttpServer):
    def __init__(self, port, cert, key, profile):
        super().__init__(port, Handler, cert, key)
        self.profile = profile
        self.routes = {**ROUTES, **DEMO_ROUTES} if profile else ROUTES


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def handle_any(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        route = find_route(self.server.routes, self.path)
        status, content_type, payload = route(self, body) if route else (404, "text/plain", "not found")
        if isinstance(payload, str):
            payload = payload.encode()
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(payload)))
        self.send_header("Cache-Control", "no-store")
        if status == 302:
            self.send_header("Location", payload.decode())
        if self.server.profile and content_type.startswith("text/html"):
            self.send_header("Content-Security-Policy", self.content_policy())
        self.end_headers()
        self.wfile.write(payload)

    def content_policy(self):
        # The page talks to this simulator and the program's endpoint, nothing else.
        p = self.server.profile
        endpoint = f"{p['local_host']}:{p['https_port']}"
        return (f"default-src 'self'; connect-src 'self' https://{endpoint} wss://{endpoint}; "
                "img-src 'self' data:; frame-ancestors 'none'")

    do_GET = do_POST = handle_any

    def log_message(self, fmt, *args):
        sys.stderr.write("[central simulator] " + (fmt % args) + "\n")


def main():
    port, cert, key = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    profile = None
    if len(sys.argv) > 4:
        with open(sys.argv[4]) as f:
            profile = json.load(f)
    server = Server(port, cert, key, profile)
    standin.announce(central=server.server_address[1])
    standin.serve_until_interrupted(server.serve_forever)


if __name__ == "__main__":
    main()
