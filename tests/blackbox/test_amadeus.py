"""Amadeus target through "/handle", the TOMA query "/get-toma" and the
bridge page "/amadeus-bridge", also in a headless browser."""
import contextlib
import json
import os
import re
import time

import pytest

import harness
from browser_channel import Page, start
from devtools import CHROMIUM, chromium, trust_flag

BROKER_PATH = "/cdn/halvane-xt/broker.js"


def recording_browser(tmp_path):
    """A browser program that records its arguments, one line each, and ends."""
    script = tmp_path / "browser.sh"
    calls = tmp_path / "browser.calls"
    script.write_text(f"#!/bin/sh\nprintf '%s\\n' \"$@\" >> '{calls}'\n")
    script.chmod(0o755)
    return str(script), calls


def registered_page(program):
    """A page that is surely registered: its own first message came back."""
    page = Page(program)
    page.send("ready")
    assert page.recv() == "ready"
    return page


def handle(program, data):
    started = time.monotonic()
    status = program.request("/handle", "POST", form={"target": "Amadeus", "data": data}).status
    return status, time.monotonic() - started


def test_handle_with_a_connected_page_broadcasts_without_a_start(halvane, tmp_path):
    browser, calls = recording_browser(tmp_path)
    p = start(halvane, env={"HALVANE_BROWSER": browser})
    page = registered_page(p)
    assert handle(p, "<booking>\n  <x/>\n</booking>")[0] == 200
    assert page.recv() == "<booking>\n  <x/>\n</booking>"
    lines = p.log_lines()
    assert "[INFO] Reached 1 by broadcast " in lines
    assert "[INFO] Nobody reached by broadcast " not in lines
    assert not calls.exists()


def test_handle_without_a_page_opens_the_bridge_and_answers_404_after_the_wait(halvane, tmp_path):
    browser, calls = recording_browser(tmp_path)
    p = start(halvane, env={"HALVANE_BROWSER": browser})
    status, elapsed = handle(p, "data")
    assert status == 404
    assert elapsed >= 2
    assert harness.wait_until(calls.exists)
    port = p.https_port
    assert calls.read_text() == f"https://localhost:{port}/amadeus-bridge?port={port}&open=true\n"
    lines = p.log_lines()
    assert lines.count("[INFO] Nobody reached by broadcast ") == 2
    assert "[WARNING] Error: Unable to connect to local Amadeus bridge " in lines


def test_get_toma_returns_the_answer_with_blanks_for_line_breaks(halvane):
    p = start(halvane)
    bridge = registered_page(p)
    bridge.answer("GET-TOMA", "TOMA:Line 1\nLine 2\r\n")
    answer = p.request("/get-toma")
    assert answer[:2] == (200, b"Line 1 Line 2")
    assert answer.header("Content-Type") == "text/plain; charset=utf-8"
    # The answer may share its frame (and so its log line) with the request it answers.
    assert re.search(r"\[INFO\] \[GET-TOMA\] received message: (GET-TOMA\n)?TOMA:Line 1 Line 2 \n", p.log())


def test_get_toma_without_an_answer_times_out(halvane):
    p = start(halvane)
    started = time.monotonic()
    assert p.request("/get-toma")[:2] == (200, b"TIMEOUT")
    assert time.monotonic() - started >= 2


def test_get_toma_with_an_untrusted_channel_answers_empty_and_reports(halvane, reports, tmp_path):
    # Without the test CA the program cannot verify its own listener.
    p = start(halvane, env={"HALVANE_CA_FILE": "", "HALVANE_ERROR_DSN": reports.dsn})
    assert p.request("/get-toma")[:2] == (200, b"")
    (warning,) = [l for l in p.log_lines() if l.startswith("[WARNING] [GET-TOMA]")]
    text = warning[len("[WARNING] [GET-TOMA] "):-1]
    assert "certificate verify failed" in text
    assert harness.wait_until(lambda: len([e for e in reports.events() if text in json.dumps(e)]) == 1)


def test_get_toma_calls_leave_no_connection_or_thread_behind(halvane):
    p = start(halvane)
    bridge = registered_page(p)
    bridge.answer("GET-TOMA", "TOMA:mask")
    pid = p.pid

    def counts():
        return len(os.listdir(f"/proc/{pid}/task")), len(os.listdir(f"/proc/{pid}/fd"))

    with contextlib.closing(p.connection()) as conn:
        assert p.request("/get-toma", conn=conn)[:2] == (200, b"mask")
        baseline = counts()
        for _ in range(200):
            assert p.request("/get-toma", conn=conn)[:2] == (200, b"mask")
        assert harness.wait_until(lambda: counts() <= baseline, timeout=30), (counts(), baseline)


def test_bridge_page_names_the_broker_with_the_port(halvane, central):
    p = start(halvane)
    answer = p.request("/amadeus-bridge", query={"port": "1", "open": "true"})
    assert answer.status == 200
    assert answer.header("Content-Type") == "text/html; charset=utf-8"
    page = answer.body.decode("utf-8")
    assert f'<script src="https://{central.host}{BROKER_PATH}?port={p.https_port}"></script>' in page
    assert '<span id="state">getrennt</span>' in page
    assert "Bitte nicht schließen" in page


BROKER = """
(function () {
  var port = new URL(document.currentScript.src).searchParams.get("port");
  var report = function (what, text) {
    fetch("https://%(central)s/" + what, {method: "POST", mode: "no-cors", body: text});
  };
  var ws = new WebSocket("wss://localhost:" + port + "/ws");
  ws.onopen = function () { report("connected", ""); };
  ws.onmessage = function (e) { report("received", e.data); };
})();
"""


@pytest.mark.skipif(not os.path.exists(CHROMIUM), reason="chromium is not installed")
def test_bridge_page_in_a_browser_connects_and_receives_a_transfer(halvane, pki, central, tmp_path):
    central.routes[BROKER_PATH] = lambda rec: (200, {"Content-Type": "text/javascript"},
                                               BROKER % {"central": central.host})
    central.routes["/connected"] = lambda rec: (200, {}, b"")
    central.routes["/received"] = lambda rec: (200, {}, b"")
    p = start(halvane)
    url = f"https://localhost:{p.https_port}/amadeus-bridge?port={p.https_port}"
    console = tmp_path / "chromium.log"
    flags = ["--enable-logging=stderr", trust_flag(pki.cert),
             # Nothing leaves the machine: the public script library stays unreachable.
             "--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE localhost, EXCLUDE 127.0.0.1"]
    with chromium(url, tmp_path / "chromium-profile", flags, stderr=open(console, "wb")):
        assert harness.wait_until(lambda: central.received("/connected"), timeout=90), console.read_text()[-3000:]
        assert p.request("/ws-transfer", "POST", form={"payload": "booking for Amadeus"}).status == 200
        assert harness.wait_until(lambda: [r for r in central.received("/received")
                                           if r.body == b"booking for Amadeus"], timeout=30)
