"""The demo back-office page in a real browser: the demo profile's simulator,
stand-ins and program on free ports, every action clicked through, each
result read from the page, and a screenshot kept for a person to look at.
"""
import json
import os
import sys

import pytest

import harness
from devtools import CHROMIUM, Page, trust_flag

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "..", "tools", "demo"))
import launcher  # noqa: E402

BOOKING = '<booking application="demo"><pnr>ABC123</pnr></booking>'

# (button, result element, page set-up before the click, status, text the body holds)
ACTIONS = [
    ("do-ping", "result-ping", "", 200, "1.26"),
    ("do-config", "result-config", "", 200, '"tcpPort"'),
    ("do-login", "result-login", "", 200, "(empty body)"),
    ("do-handle-ostra", "result-handle-ostra", "", 200, "(empty body)"),
    ("do-handle-irisplus", "result-handle-irisplus", "", 200, "(empty body)"),
    ("do-handle-shopholidays", "result-handle-shopholidays", "", 200, "(empty body)"),
    ("do-handle-amadeus", "result-handle-amadeus", "", 200, "(empty body)"),
    ("do-transfer", "result-transfer", "", 200, "(empty body)"),
    ("do-start", "result-start", "$('start-identifier').value = 'galileo'", 200, "Anwendung gestartet"),
    ("do-start", "result-start", "$('start-identifier').value = 'cosmo'", 200, "Anwendung gestartet"),
    ("do-init-phone", "result-init-phone", "", 200, "(empty body)"),
    ("do-call", "result-call", "", 200, "(empty body)"),
    ("do-crs", "result-crs", "", 200, "(empty body)"),
    ("do-drop", "result-drop", "", 200, '"dropped"'),
    ("do-status", "result-status", "", 200, '"recentWarnings"'),
]

# What the page's live panels show once the actions have done their work.
SHOWN = {
    "ws-messages": [BOOKING, "Hello from the back office"],
    "journal": ["central services: Ostra import", "IRIS.plus: booking data over HTTPS",
                "Shopholidays: booking data over TCP", "started galileo-viewpoint", "started TFOstarter.exe",
                "passwort=***", "FRITZ!Box: dial request (TR-064)  number=+49301234567",
                "central services: call-monitor webhook", "central services: archive upload"],
    "archive": ["4711-DEMO-demo-"],
    "result-status": ['"monitor": "connected"', '"outcome": "uploaded"'],
    "log": ["[START] https listener", "[HANDLE TRANSFER]", "Calling: +49301234567",
            "[CRS-TRANSFER UPLOAD] uploaded file successfully"],
}


def read(path):
    try:
        with open(path, encoding="utf-8", errors="replace") as f:
            return f.read()
    except FileNotFoundError:
        return ""


def text_of(page, element):
    return page.evaluate(f"document.getElementById({json.dumps(element)}).textContent")


def click(page, button, result, setup):
    """Clicks and waits for the result that this click brings."""
    page.evaluate(f"{setup}; delete $({json.dumps(result)}).dataset.status; $({json.dumps(button)}).click()")
    assert page.wait_for(f"$({json.dumps(result)}).dataset.status", timeout=60), f"{button} showed no result"
    return int(page.evaluate(f"$({json.dumps(result)}).dataset.status")), text_of(page, result)


@pytest.mark.skipif(not os.path.exists(CHROMIUM), reason="chromium is not installed")
def test_every_action_of_the_demo_page_shows_its_answer(tmp_path):
    demo = launcher.Demo(tmp_path / "demo", harness.BINARY, central_port=0, https_port=0, tcp_port=0)
    screenshot = os.environ.get("HALVANE_DEMO_SCREENSHOT") or str(tmp_path / "demo-page.png")
    demo.start()
    try:
        demo.start_program(stdout=open(tmp_path / "stdout.txt", "wb"), stderr=open(tmp_path / "stderr.txt", "wb"))
        assert harness.wait_until(lambda: "[START] https listener" in read(demo.log_file), timeout=60), (
            read(demo.log_file))

        with Page(demo.page_url, str(tmp_path / "chromium"), [trust_flag(demo.certs["localhost.pem"])]) as page:
            assert page.wait_for("$('ws-state').textContent === 'connected'"), text_of(page, "ws-state")
            for button, result, setup, status, holds in ACTIONS:
                got_status, got_text = click(page, button, result, setup)
                assert (got_status, holds in got_text) == (status, True), (button, got_text)
                if button == "do-handle-amadeus":
                    # Amadeus is reached through this very page.
                    assert page.wait_for(f"$('ws-messages').textContent.includes({json.dumps(BOOKING)})")
                if button == "do-init-phone":
                    # The box sends a call's line only to the monitors connected when it dials.
                    assert page.wait_for("$('journal').textContent.includes('FRITZ!Box: call monitor connected')",
                                         timeout=60), text_of(page, "journal")
            try:
                for element, texts in SHOWN.items():
                    for text in texts:
                        assert page.wait_for(f"$({json.dumps(element)}).textContent.includes({json.dumps(text)})",
                                             timeout=30), (element, text, text_of(page, element))
            finally:
                page.screenshot(screenshot)

        log = read(demo.log_file)
        assert "[WARNING]" not in log, log
    finally:
        demo.stop()

