"""Telephony: "/init-phone" (settings, call monitor, webhook) and "/call" (TR-064 dial)."""
import json
from concurrent.futures import ThreadPoolExecutor
import socket
import time
import xml.etree.ElementTree as ET

import pytest

import harness
from fritzbox import Lighttpd, TcpPeer, Tr064

SETTINGS_PATH = "/tamsa/phone-system/api/organisation_configuration/"
WEBHOOK_PATH = "/tamsa/phone-system/webhook/"
LOGIN, PASSWORD = "agent7", "s3cr&t<pw"
TOKEN = "a/b?c d"  # travels as the single path segment below
TOKEN_SEGMENT = "a%2Fb%3Fc%20d"
CALL_NOT_READY = "[INFO] Caller has not been initialized, missing config? "
LOST = "[WARNING] FritzBox phone monitor connection lost:"
RETRYING = "[WARNING] FritzBox phone monitor reconnect failed, retrying:"
RECONNECTED = "[INFO] FritzBox phone monitor reconnected "


class Phone:
    """The program wired to the fake central services and a fake FRITZ!Box."""

    def __init__(self, halvane, central, env=None):
        self.central = central
        self.monitor = TcpPeer()
        self.box = Tr064(LOGIN, PASSWORD)
        self.settings_answer = (200, {"Content-Type": "application/json"}, json.dumps(self.settings()))
        central.routes[SETTINGS_PATH] = lambda rec: self.settings_answer
        central.routes[WEBHOOK_PATH + TOKEN_SEGMENT] = lambda rec: (200, {}, b"ok")
        self.h = halvane(args=["-disable-update-check"], env=env).listen().start()

    def settings(self, **changes):
        doc = {"fb_login": LOGIN, "fb_password": PASSWORD, "fb_host": "127.0.0.1",
               "fb_port": str(self.box.port), "fb_monitor_port": str(self.monitor.port)}
        doc.update(changes)
        return doc

    def answer_settings(self, status, body):
        self.settings_answer = (status, {}, body if isinstance(body, str) else json.dumps(body))

    def request(self, path, method="POST", form=None, query=None):
        """(status, body text) of a request to the local endpoint."""
        answer = self.h.request(path, method, form=form, query=query)
        return answer.status, answer.text()

    def init(self, token=TOKEN):
        return self.request("/init-phone", form={"token": token})

    def call(self, number):
        return self.request("/call", form={"number": number})

    def settings_requests(self):
        return self.central.received(SETTINGS_PATH)

    def webhook_posts(self):
        return self.central.received(WEBHOOK_PATH + TOKEN_SEGMENT)

    def close(self):
        self.monitor.close()
        self.box.close()


@pytest.fixture
def phone(halvane, central):
    made = []

    def make(env=None):
        p = Phone(halvane, central, env)
        made.append(p)
        return p

    yield make
    for p in made:
        p.close()


def assert_no_secrets(log):
    assert PASSWORD not in log
    assert TOKEN not in log and TOKEN_SEGMENT not in log


def test_first_start_connects_once_and_later_starts_send_nothing(phone):
    p = phone()
    assert p.init() == (200, "")
    assert p.monitor.wait_connections(1)
    [settings] = p.settings_requests()
    assert settings.method == "GET" and settings.headers["X-API-SECRET"] == TOKEN
    started = p.h.wait_for_log("FritzBox phone monitor started: ")
    shown = json.loads(started[len("[INFO] FritzBox phone monitor started: "):])
    assert shown == {"fb_login": LOGIN, "fb_host": "127.0.0.1", "fb_port": str(p.box.port),
                     "fb_monitor_port": str(p.monitor.port)}

    assert p.init(token="another") == (200, "")
    assert p.request("/init-phone", form={}) == (200, "")
    assert len(p.settings_requests()) == 1
    assert p.monitor.count() == 1
    assert_no_secrets(p.h.log())


def test_overlapping_starts_open_one_monitor(phone):
    p = phone()
    # The settings answer is held back so that all requests overlap.
    answer = p.settings_answer
    p.central.routes[SETTINGS_PATH] = lambda rec: (time.sleep(1), answer)[1]
    with ThreadPoolExecutor(4) as pool:
        results = list(pool.map(lambda _: p.init(), range(4)))
    assert results == [(200, "")] * 4
    assert p.monitor.wait_connections(1)
    # Each answer comes after its start: a second monitor would have its line by now.
    assert len([l for l in p.h.log_lines() if "FritzBox phone monitor started: " in l]) == 1
    assert p.monitor.count() == 1
    assert len(p.settings_requests()) == 1


def test_empty_token_and_empty_settings_use_the_defaults(phone):
    try:
        monitor = TcpPeer.on_fixed_port(1012)
    except PermissionError:
        pytest.skip("the default call-monitor port 1012 needs privileges")
    try:
        p = phone(env={"HALVANE_FRITZBOX_HOST": "127.0.0.1"})
        p.answer_settings(200, "{}")
        assert p.init(token="") == (200, "")
        assert p.settings_requests()[0].headers["X-API-SECRET"] == ""
        assert monitor.wait_connections(1)
        line = p.h.wait_for_log("FritzBox phone monitor started: ")
        assert line == ('[INFO] FritzBox phone monitor started:  '
                        '{"fb_host":"127.0.0.1","fb_port":"49000","fb_monitor_port":"1012"} ')
    finally:
        monitor.close()


@pytest.mark.parametrize("status,body,want", [
    (200, {"fb_port": 49000}, "error decoding fritz box config from api: cannot decode number into the text field fb_port"),
    (401, "Invalid access key", "invalid access key"),
    (403, '{"error": "Invalid access key"', "invalid access key"),
    (500, "<html>Internal error</html>", "error decoding fritz box config from api: parse error at line 1, column 1: "),
])
def test_settings_that_cannot_be_decoded_fail_the_start(phone, status, body, want):
    p = phone()
    p.answer_settings(status, body)
    code, text = p.init()
    assert code == 400 and text.startswith(want), text
    assert p.monitor.count() == 0


def test_unreachable_fritzbox_fails_and_the_next_request_starts_afresh(phone, central):
    p = phone()
    refused = harness.free_port()
    p.answer_settings(200, p.settings(fb_monitor_port=str(refused)))
    want = "error establishing connection to FRITZ!Box: Connection refused"
    assert p.init() == (400, want)
    assert p.h.wait_for_log(f"[WARNING] {want} ")
    assert p.request("/call", form={"number": "123"}) == (200, "")
    assert p.h.wait_for_log(CALL_NOT_READY)

    p.answer_settings(200, p.settings())
    assert p.init() == (200, "")
    assert len(p.settings_requests()) == 2
    assert p.monitor.wait_connections(1)


def test_fritzbox_that_swallows_the_connect_fails_the_start_after_ten_seconds(phone):
    p = phone()
    # A listener whose accept queue is full: the kernel drops every further SYN unanswered.
    swallowing = socket.socket()
    swallowing.bind(("127.0.0.1", 0))
    swallowing.listen(0)
    fillers = [socket.socket() for _ in range(2)]
    for filler in fillers:
        filler.setblocking(False)
        filler.connect_ex(swallowing.getsockname())
    try:
        p.answer_settings(200, p.settings(fb_monitor_port=str(swallowing.getsockname()[1])))
        began = time.monotonic()
        assert p.init() == (400, "error establishing connection to FRITZ!Box: Connection timed out")
        assert 9 <= time.monotonic() - began < 20
    finally:
        for sock in fillers + [swallowing]:
            sock.close()


def test_call_monitor_text_is_forwarded_per_read_up_to_the_last_semicolon(phone):
    p = phone()
    assert p.init() == (200, "")
    assert p.monitor.wait_connections(1)

    p.monitor.send("24.05.24 10:00:00;RING;0;0301234;555;SIP0;\r\n24.05.24 10:00:05;CONNECT;0;1;0301234;\r\n")
    assert harness.wait_until(lambda: len(p.webhook_posts()) == 1)
    [post] = p.webhook_posts()
    assert post.method == "POST"
    assert post.headers["Content-Type"] == "application/x-www-form-urlencoded"
    assert post.body == b"24.05.24 10:00:00;RING;0;0301234;555;SIP0;\r\n24.05.24 10:00:05;CONNECT;0;1;0301234;"

    # No reassembly: each read travels alone, the tail after its last ";" is dropped.
    p.monitor.send("24.05.24 10:01:00;DISCONNECT;0;12;\r\n24.05.24 10:01")
    assert harness.wait_until(lambda: len(p.webhook_posts()) == 2)
    p.monitor.send(":30;RING;1;0309;\r\n")
    assert harness.wait_until(lambda: len(p.webhook_posts()) == 3)
    bodies = [r.body for r in p.webhook_posts()]
    assert bodies[1:] == [b"24.05.24 10:01:00;DISCONNECT;0;12;", b":30;RING;1;0309;"]


def test_monitor_reconnects_after_the_box_drops_it_and_forwards_again(phone):
    p = phone()
    assert p.init() == (200, "")
    assert p.monitor.wait_connections(1)

    # The box closes the connection and its port for a while, then comes back.
    port = p.monitor.port
    p.monitor.close()
    assert p.h.wait_for_log(f"{LOST} End of file ")
    assert p.h.wait_for_log(f"{RETRYING} error establishing connection to FRITZ!Box: Connection refused ")
    p.monitor = TcpPeer(port)
    assert p.monitor.wait_connections(1, timeout=15)
    assert p.h.wait_for_log(RECONNECTED)

    p.monitor.send("24.05.24 11:00:00;RING;0;0301234;555;SIP0;\r\n")
    assert harness.wait_until(lambda: len(p.webhook_posts()) == 1)
    assert p.webhook_posts()[0].body == b"24.05.24 11:00:00;RING;0;0301234;555;SIP0;"

    # A drop changes nothing else: the telephony stays started and dialling works.
    assert p.init() == (200, "")
    assert p.call("0301234") == (200, "")
    assert len(p.box.received()) == 1
    assert len(p.settings_requests()) == 1
    log = p.h.log()
    assert log.count(LOST) == 1 and log.count(RETRYING) == 1
    assert_no_secrets(log)


def test_call_dials_through_digest_and_logs_envelope_number_and_answer_in_order(phone):
    p = phone()
    assert p.call("123") == (200, "")
    assert p.h.wait_for_log(CALL_NOT_READY)
    assert p.box.received() == [] and p.box.challenged == 0

    assert p.init() == (200, "")
    p.box.answer = "<dialled/>"
    assert p.call("tel:%2B49-0-30/1&2<3") == (200, "")
    [dial] = p.box.received()
    assert dial.path == "/upnp/control/x_voip"
    assert dial.headers["Content-Type"] == 'text/xml; charset="utf-8"'
    assert dial.headers["Soapaction"] == "urn:dslforum-org:service:X_VoIP:1#X_AVM-DE_DialNumber"
    envelope = dial.body.decode()
    number = ET.fromstring(envelope).find(".//NewX_AVM-DE_PhoneNumber")
    assert number.text == "0049301&2<3"
    assert "0049301&amp;2&lt;3" in envelope

    log = p.h.log()
    order = [log.index(f"[INFO] {text} \n") for text in
             (envelope, "Calling: 0049301&2<3", "FritzBox Call response: <dialled/>")]
    assert order == sorted(order)
    assert_no_secrets(p.h.log())


def test_call_rejects_missing_numbers(phone):
    p = phone()
    assert p.request("/call", form={}) == (400, "Missing number")
    assert p.request("/call", method="GET", query={"number": ""}) == (400, "Missing number")


def test_silent_fritzbox_makes_call_answer_within_about_five_seconds(phone, reports):
    p = phone(env={"HALVANE_ERROR_DSN": reports.dsn})
    silent = TcpPeer()
    try:
        p.answer_settings(200, p.settings(fb_port=str(silent.port)))
        assert p.init() == (200, "")
        began = time.monotonic()
        assert p.call("0301234") == (200, "")
        assert time.monotonic() - began < 15
        assert silent.count() == 1
        warning = p.h.wait_for_log("[WARNING] POST http://127.0.0.1:")
        assert "Timeout" in warning or "timed out" in warning
        assert harness.wait_until(lambda: reports.events())
        assert_no_secrets(p.h.log())
    finally:
        silent.close()


@pytest.mark.parametrize("server_password,want", [
    (PASSWORD, f"[INFO] FritzBox Call response: user={LOGIN} soapaction=urn:dslforum-org:service:X_VoIP:1#X_AVM-DE_DialNumber"),
    ("wrong", "401 Unauthorized"),
], ids=["same-password", "other-password"])
def test_digest_interoperates_with_lighttpd(phone, tmp_path, server_password, want):
    server = Lighttpd(tmp_path / "lighttpd", LOGIN, server_password)
    try:
        p = phone()
        p.answer_settings(200, p.settings(fb_port=str(server.port)))
        assert p.init() == (200, "")
        assert p.call("0301234") == (200, "")
        assert p.h.wait_for_log("[INFO] FritzBox Call response: ")
        assert want in p.h.log()
        if server_password == PASSWORD:
            assert "<NewX_AVM-DE_PhoneNumber>0301234</NewX_AVM-DE_PhoneNumber>" in p.h.log()
        else:
            assert "wrong password" in server.errors()
    finally:
        server.close()
