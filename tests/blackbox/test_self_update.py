"""The update check at start-up, run by a copy of the program in its own folder."""
import json
import os
import shutil
import stat
import subprocess
import time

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
    exe = folder / "halvane"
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


def start(halvane, program, publisher, reports, args=(), key=True):
    env = {"HALVANE_ERROR_DSN": reports.dsn}
    if key:
        env["HALVANE_UPDATE_KEY_FILE"] = publisher.public
    # Own ports: a program that cannot listen ends, and the update with it.
    return halvane(env=env, args=args, binary=str(program)).listen().start()


def test_signed_update_replaces_the_program_file(halvane, central, publisher, reports, program):
    url = f"https://{central.host}/dl/halvane-1.27"
    # The key in lower case is taken all the same.
    offer(central, {"updatebinary": url}, NEW_PROGRAM, publisher.sign(NEW_PROGRAM))
    h = start(halvane, program, publisher, reports)

    assert harness.wait_until(lambda: read_or_none(program) == NEW_PROGRAM), h.log()
    assert program.stat().st_mode & stat.S_IXUSR
    assert harness.wait_until(lambda: not (program.parent / ".halvane.old").exists())
    assert sorted(os.listdir(program.parent)) == ["halvane"]
    assert central.received(CHECK)[0].path == CHECK + "?version=1.26"
    lines = h.log_lines()
    assert "[INFO] update available. current version 1.26 " in lines
    assert f"[INFO] available update:  {url} " in lines
    assert f"[INFO] {url} " in lines
    assert not [line for line in lines if line.startswith("[WARNING] [UPDATE]")]
    # The running process goes on with its old code.
    assert h.proc.poll() is None


@pytest.mark.parametrize("case, warning", [
    ("bad signature", "the update signature does not match the update key"),
    ("missing signature", "the update signature answered status 404, so the update is not applied"),
    ("missing download", "the download answered status 404, so the update is not applied"),
    ("no key", "no update key is configured, so the update is not applied"),
])
def test_update_that_cannot_be_trusted_is_not_applied(halvane, central, publisher, reports, program,
                                                      case, warning):
    original = program.read_bytes()
    url = offer(central, {"UpdateBinary": f"https://{central.host}/dl/halvane-1.27"},
                download=None if case == "missing download" else NEW_PROGRAM,
                signature={"bad signature": publisher.sign(NEW_PROGRAM + b" "),
                           "no key": publisher.sign(NEW_PROGRAM)}.get(case))
    h = start(halvane, program, publisher, reports, key=case != "no key")

    line = f"[WARNING] [UPDATE]  {warning} "
    assert h.wait_for_log(line), h.log()
    if case == "no key":
        # Nothing that could not be trusted is fetched.
        assert [r.path for r in central.received() if r.path.startswith("/dl/")] == []
        assert f"[INFO] {url} " not in h.log_lines()
    else:
        assert f"[INFO] {url} " in h.log_lines()
    assert harness.wait_until(lambda: warning in reports.texts())
    assert program.read_bytes() == original
    assert sorted(os.listdir(program.parent)) == ["halvane"]


def test_html_check_answer_warns_and_reports_once(halvane, central, publisher, reports, program):
    original = program.read_bytes()
    offer(central, b"<html><body>502 Bad Gateway</body></html>")
    h = start(halvane, program, publisher, reports)

    line = h.wait_for_log("[WARNING] [UPDATE]  ")
    assert line and line.startswith("[WARNING] [UPDATE]  [json.exception.parse_error.101] parse error"), h.log()
    assert harness.wait_until(lambda: reports.events())
    time.sleep(1)
    assert reports.texts() == [line[len("[WARNING] [UPDATE]  "):-1]]
    assert program.read_bytes() == original


@pytest.mark.parametrize("answer", [{}, {"UpdateBinary": ""}])
def test_no_update_available(halvane, central, publisher, reports, program, answer):
    offer(central, answer)
    h = start(halvane, program, publisher, reports)
    assert h.wait_for_log("[INFO] _no_ update available. current version 1.26 "), h.log()
    assert [r.path for r in central.received() if r.path.startswith("/dl/")] == []


@pytest.mark.parametrize("args, checks", [
    (["-disable-update-check"], False),
    (["--disable-update-check=true"], False),
    (["-disable-update-check=false"], True),
])
def test_disable_update_check_sends_no_request(halvane, central, publisher, reports, program, args, checks):
    offer(central, {})
    h = start(halvane, program, publisher, reports, args=args)
    if checks:
        assert h.wait_for_log("_no_ update available"), h.log()
        return
    # The endpoint start-up asks the central services too; the check, when it
    # runs, starts before it.
    assert harness.wait_until(lambda: central.received("/halvane/config/0000.json"))
    time.sleep(1)
    assert central.received(CHECK) == []
    assert "update available" not in h.log()
