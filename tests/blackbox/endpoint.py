"""The program's HTTPS endpoint on ports of its own, and raw requests to it."""
import http.client
import json
import socket

import harness

CROSS_ORIGIN_HEADERS = [
    ("Access-Control-Allow-Origin", "*"),
    ("Access-Control-Allow-Methods", "POST, GET, OPTIONS, PUT, DELETE"),
    ("Access-Control-Allow-Headers", "Accept, Content-Type, Content-Length, Accept-Encoding, X-CSRF-Token, "
                                     "Authorization, Auth-Token, X-Requested-With"),
    ("P3p", 'CP="CURa ADMa DEVa PSAo PSDo OUR BUS UNI PUR INT DEM STA PRE COM NAV OTC NOI DSP COR"'),
]


def ports_ini(https_port, tcp_port, extra=""):
    return f"[ports]\nlistening=1\nhttpsPort={https_port}\ntcpPort={tcp_port}\n{extra}"


def listening(port):
    with socket.socket() as s:
        return s.connect_ex(("127.0.0.1", port)) == 0


class Answer:
    def __init__(self, status, headers, body):
        self.status = status
        self.headers = headers  # (name, value) as sent
        self.body = body

    def header(self, name):
        for key, value in self.headers:
            if key.lower() == name.lower():
                return value
        return None

    def json(self):
        return json.loads(self.body)


class Endpoint:
    """Starts a program whose ini gives it free ports; waits for the HTTPS line."""

    def __init__(self, halvane, pki, env=None, ini_extra="", central_doc=None, central=None):
        self.pki = pki
        self.https_port = harness.free_port()
        self.tcp_port = harness.free_port()
        if central_doc is not None:
            central.routes["/halvane/config/0000.json"] = lambda rec: (200, {"Content-Type": "application/json"},
                                                                       json.dumps(central_doc))
        self.h = halvane(args=["-disable-update-check"], env=env)
        self.h.write_ini(ports_ini(self.https_port, self.tcp_port, ini_extra))

    def start(self):
        self.h.start(wait_for="[START] https listener")
        return self

    def request(self, path, method="GET", headers=None, body=None, port=None):
        conn = http.client.HTTPSConnection("localhost", port or self.https_port,
                                           context=self.pki.client_context(), timeout=30)
        try:
            conn.request(method, path, body=body, headers=headers or {})
            r = conn.getresponse()
            return Answer(r.status, r.getheaders(), r.read())
        finally:
            conn.close()

    def config(self):
        return self.request("/config").json()


def report_texts(reports):
    """The texts of the error reports received so far."""
    texts = []
    for event in reports.events():
        if "exception" in event:
            texts.append(event["exception"]["values"][0]["value"])
        else:
            texts.append(event["message"]["formatted"])
    return texts
