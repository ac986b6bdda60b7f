"""A publisher of signed updates and the central service that offers them."""
import json
import os
import shutil
import subprocess

import pytest

import harness

SIGN = os.path.join(os.path.dirname(__file__), "../../tools/sign-update.sh")
CHECK = "/cdn/halvane-xt/update.php"
NEW_PROGRAM = b"#!/bin/sh\necho halvane 1.27\n"


class Publisher:
    """A key pair made and used with the repository's signing tool."""

    def __init__(self, directory):
        self.dir = directory
        self.private = os.path.join(directory, "private.pem")
        self.public = os.path.join(directory, "public.pem")
        subprocess.run(["bash", SIGN, "keygen", self.private, self.public], check=True, capture_output=True)

    def sign(self, data):
        path = os.path.join(self.dir, "signed")
        with open(path, "wb") as f:
            f.write(data)
        subprocess.run(["bash", SIGN, "sign", self.private, path], check=True, capture_output=True)
        with open(path + ".sig", "rb") as f:
            return f.read()


@pytest.fixture(scope="module")
def publisher(tmp_path_factory):
    return Publisher(str(tmp_path_factory.mktemp("publisher")))


@pytest.fixture
def program(tmp_path):
    """A copy of the built program, free to be replaced."""
    folder = tmp_path / "program"
    folder.mkdir()
    exe = folder / os.path.basename(harness.BINARY)
    shutil.copy2(harness.BINARY, exe)
    return exe


def offer(central, answer, download=None, signature=None):
    """Routes the update check to `answer` (bytes, or an object made JSON) and
    serves the download and its signature under /dl/ when given."""
    body = answer if isinstance(answer, bytes) else json.dumps(answer).encode()
    # The endpoint start-up reads its central document from the same host.
    central.routes["/halvane/config/0000.json"] = lambda rec: (200, {"Content-Type": "application/json"}, b"{}")
    central.routes[CHECK] = lambda rec: (200, {"Content-Type": "application/json"}, body)
    if download is not None:
        central.routes["/dl/halvane-1.27"] = lambda rec: (200, {}, download)
    if signature is not None:
        central.routes["/dl/halvane-1.27.sig"] = lambda rec: (200, {}, signature)
    return f"https://{central.host}/dl/halvane-1.27"


def read_or_none(path):
    try:
        return path.read_bytes()
    except FileNotFoundError:
        return None
