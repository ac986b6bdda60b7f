"""The program wired to a fake central archive, for the CRS transfer tests."""
import json
import os
import socket
import urllib.error
import urllib.parse
import urllib.request

import harness

UPLOAD = "/blackbox/upload"


class Upload:
    def __init__(self, rec):
        self.owner = rec.headers.get("Tamsa-Owner")
        self.name = rec.headers.get("Tamsa-Name")
        self.type = rec.headers.get("Tamsa-Type")
        self.content_type = rec.headers.get("Content-Type")
        self.body = rec.body

    def __repr__(self):
        return f"<{self.type}:{self.name} from {self.owner}, {len(self.body)} bytes>"


class Crs:
    """Runs the program against `central`, whose archive answers `status`.

    `on_upload`, when set, is called with each upload before the answer.
    """

    def __init__(self, halvane, central, pki, env=None):
        self.central = central
        self.pki = pki
        self.status = 200
        self.on_upload = None
        central.routes[UPLOAD] = self._answer
        self.https_port = harness.free_port()
        self.h = halvane(args=["-disable-update-check"], env=env)
        self.h.write_ini(f"[ports]\nlistening=1\nhttpsPort={self.https_port}\ntcpPort={harness.free_port()}\n")
        self.h.start(wait_for="[START] https listener")
        assert harness.wait_until(self._listening), self.h.log()

    def _answer(self, rec):
        if self.on_upload:
            self.on_upload(Upload(rec))
        return self.status, {}, b""

    def _listening(self):
        with socket.socket() as s:
            return s.connect_ex(("127.0.0.1", self.https_port)) == 0

    def request(self, path, method="POST", form=None, query=None, timeout=120):
        """Returns (status, body text)."""
        url = f"https://localhost:{self.https_port}{path}"
        if query is not None:
            url += "?" + urllib.parse.urlencode(query)
        data = urllib.parse.urlencode(form).encode() if form is not None else None
        req = urllib.request.Request(url, data=data, method=method)
        if data is not None:
            req.add_header("Content-Type", "application/x-www-form-urlencoded")
        try:
            with urllib.request.urlopen(req, context=self.pki.client_context(), timeout=timeout) as r:
                return r.status, r.read().decode()
        except urllib.error.HTTPError as e:
            return e.code, e.read().decode()

    def set_up(self, agency_id, paths):
        """"/crs-transfer" with both values in a form; returns the status."""
        return self.request("/crs-transfer", form={"agencyId": agency_id, "paths": paths})[0]

    def config(self):
        status, body = self.request("/config", method="GET")
        assert status == 200
        return json.loads(body)

    def directories(self):
        return [(d["type"], d["directory"], d["state"]) for d in self.config()["crsTransferDirectories"]]

    def uploads(self):
        return [Upload(rec) for rec in self.central.received(UPLOAD)]

    def wait_for_uploads(self, count, timeout=60):
        assert harness.wait_until(lambda: len(self.uploads()) >= count, timeout), (self.uploads(), self.h.log())
        return self.uploads()

    def directory(self, name, files=None):
        """A directory under the program's root holding `files` (name -> bytes)."""
        path = os.path.join(self.h.root, name)
        os.makedirs(path, exist_ok=True)
        for file_name, content in (files or {}).items():
            write(os.path.join(path, file_name), content)
        return path


def write(path, content):
    with open(path, "wb") as f:
        f.write(content)


def read(path):
    with open(path, "rb") as f:
        return f.read()
