"""The program wired to a fake central archive, for the CRS transfer tests."""
import contextlib
import os
import subprocess
import time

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

    def __init__(self, halvane, central, env=None):
        self.central = central
        self.status = 200
        self.on_upload = None
        central.routes[UPLOAD] = self._answer
        self.h = halvane(args=["-disable-update-check"], env=env).listen()
        self.drive_root = None
        if self.h.windows:
            # A path that starts with "\" names the current drive's root:
            # here drive C of the run's own prefix.
            self.drive_root = os.path.join(self.h.wine_prefix, "drive_c")
            self.h.cwd = self.drive_root
        self.h.start()

    def _answer(self, rec):
        if self.on_upload:
            self.on_upload(Upload(rec))
        return self.status, {}, b""

    def request(self, path, method="POST", form=None, query=None):
        """(status, body text) of a request to the program."""
        answer = self.h.request(path, method, form=form, query=query)
        return answer.status, answer.text()

    def set_up(self, agency_id, paths):
        """"/crs-transfer" with both values in a form; returns the status."""
        return self.request("/crs-transfer", form={"agencyId": agency_id, "paths": paths})[0]

    def config(self):
        return self.h.config()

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


@contextlib.contextmanager
def slowly_written(program, path, chunks, pause=0.2):
    """Writes `chunks` to `path` with a pause after each and keeps the file
    open while the block runs. For a Windows build the writer is a Windows
    process beside the binary in the program's prefix: only between Windows
    processes does an open file show as being written."""
    if not program.windows:
        with open(path, "wb") as f:
            for chunk in chunks:
                f.write(chunk)
                f.flush()
                time.sleep(pause)
            yield
        return
    writer = os.path.join(os.path.dirname(program.binary), "slow_writer.exe")
    assert os.path.exists(writer), f"{writer} is not built"
    proc = subprocess.Popen(["wine", writer, path, str(int(pause * 1000)), *(c.decode() for c in chunks)],
                            env=program.env, cwd=program.root, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
    try:
        assert proc.stdout.readline().strip() == b"written"
        yield
    finally:
        proc.stdin.close()  # the writer closes the file now
        assert proc.wait(timeout=30) == 0


def write(path, content):
    with open(path, "wb") as f:
        f.write(content)


def read(path):
    with open(path, "rb") as f:
        return f.read()
