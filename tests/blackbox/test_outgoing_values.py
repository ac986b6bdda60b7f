"""Values from a page never reshape an outgoing request: a token with a line
break or NUL adds no header, and "." or ".." stays one path segment."""
import harness
from test_app_starter import Starters, json_answer
from test_telephony import SETTINGS_PATH, WEBHOOK_PATH, Phone

SSO = "/webstart/v1/sso/"


def test_init_phone_token_with_line_break_or_nul_sends_no_settings_request(halvane, central):
    p = Phone(halvane, central)
    for token in ("t\r\nX-Injected: 1", "t\nX-Injected: 1", "t\rX-Injected: 1", "t\x00cut"):
        code, text = p.init(token=token)
        assert code == 400, (token, text)
        assert text == ("Error getting fritz box config from api: GET https://%s: "
                        "invalid header field value for X-API-SECRET" % central.host), text
    assert central.received(SETTINGS_PATH) == []
    assert p.monitor.count() == 0

    # A clean token afterwards still starts the monitor, and the header is its alone.
    assert p.init(token="t") == (200, "")
    [settings] = central.received(SETTINGS_PATH)
    assert settings.headers["X-API-SECRET"] == "t"
    assert not any(name.lower().startswith("x-injected") for name in settings.headers)


def test_dot_tokens_stay_one_segment(halvane, central, tmp_path):
    s = Starters(halvane, central, tmp_path,
                 env={"HALVANE_SABRE_TOKEN_URL": "https://" + central.host,
                      "HALVANE_SABRE_INSTALLER_URL": "https://" + central.host,
                      "HALVANE_SABRE_ACCESS_KEY": "key"})
    central.routes[SSO + "sabre-red/%2E%2E"] = json_answer({"terminal": ".."})
    central.routes[SSO + "sabre-red/%2E"] = json_answer({"terminal": "."})
    assert s.start("sabre-red", "..").status == 200
    assert s.start("sabre-red", ".").status == 200
    assert s.start("cosmo", "..").status == 200
    token_paths = {"/key/sabre-red/generate-token/terminalId/%2E%2E", "/key/sabre-red/generate-token/terminalId/%2E"}
    assert harness.wait_until(lambda: token_paths <= {r.path for r in central.received()}), central.received()
    assert s.h.wait_for_log("[COSMO] invalid token")
    paths = [r.path for r in central.received()]
    assert {SSO + "sabre-red/%2E%2E", SSO + "sabre-red/%2E", SSO + "cosmo/%2E%2E"} <= set(paths)
    # Nothing reached a parent path or the segment's own directory.
    assert not [p for p in paths if p.rstrip("/") in (SSO.rstrip("/"), SSO + "sabre-red", SSO + "cosmo",
                                                     "/key/sabre-red/generate-token/terminalId")]


def test_webhook_token_of_dots_stays_one_segment(halvane, central):
    p = Phone(halvane, central)
    assert p.init(token="..") == (200, "")
    assert p.monitor.wait_connections(1)
    p.monitor.send(b"24.05.24 10:00:00;RING;0;0301234;555;SIP0;")
    assert harness.wait_until(lambda: central.received(WEBHOOK_PATH + "%2E%2E"))
    assert [r.path for r in central.received() if r.method == "POST"] == [WEBHOOK_PATH + "%2E%2E"]
