"""The status page: what "/status" shows of the program's state when parts
of it fail, to whom it answers, and that no configured secret shows."""
import json
import os
import shutil
import socket

import harness
from fritzbox import TcpPeer
from test_certificate_life import REPLACED, install, issue
from updates import NEW_PROGRAM, Publisher, offer

SETTINGS_PATH = "/tamsa/phone-system/api/organisation_configuration/"
SIGN_ON_TOKEN = "sign-on-secret-5183"
API_TOKEN = "api-secret-5183"
FRITZBOX_PASSWORD = "fritzbox-secret-5183"
SABRE_KEY = "sabre-secret-5183"
BACK_OFFICE = "https://back-office.example"
BROWSER_ACCEPT = "text/html,application/xhtml+xml,application/xml;q=0.9,*/*;q=0.8"


def secrets_in(text, reports):
    return [s for s in (SIGN_ON_TOKEN, API_TOKEN, FRITZBOX_PASSWORD, SABRE_KEY, reports.PUBLIC, reports.SECRET)
            if s in text]


def status(program, **kwargs):
    answer = program.request("/status", **kwargs)
    assert answer.status == 200, answer
    return answer


def test_status_shows_each_failure_and_no_secret(halvane, central, pki, reports, tmp_path):
    cert, key = issue(pki, str(tmp_path), "ending", days=10)
    monitor = TcpPeer()
    central.routes[SETTINGS_PATH] = lambda rec: (200, {"Content-Type": "application/json"}, json.dumps(
        {"fb_login": "agent", "fb_password": FRITZBOX_PASSWORD, "fb_host": "127.0.0.1", "fb_port": "9",
         "fb_monitor_port": str(monitor.port)}))
    # The central services are away; the settings of the telephony come from the API host.
    program = halvane(env={"HALVANE_CENTRAL_HOST": f"127.0.0.1:{harness.free_port()}",
                           "HALVANE_API_HOST": central.host, "HALVANE_TLS_CERT_FILE": cert,
                           "HALVANE_TLS_KEY_FILE": key, "HALVANE_ERROR_DSN": reports.dsn,
                           "HALVANE_SABRE_ACCESS_KEY": SABRE_KEY, "HALVANE_ALLOWED_ORIGINS": BACK_OFFICE})
    program.listen().start()
    own = f"https://localhost:{program.https_port}"
    assert program.request("/login", "POST", form={"token": SIGN_ON_TOKEN}).status == 200
    assert program.request("/init-phone", "POST", form={"token": API_TOKEN}).status == 200
    assert monitor.wait_connections(1)
    missing = str(tmp_path / "no-such-crs-folder")
    assert program.request("/crs-transfer", "POST", form={"agencyId": "4711", "paths": "T:" + missing}).status == 200
    # The call monitor's box goes away; an antivirus takes an entry out of the hosts file.
    monitor.close()
    assert program.wait_for_log("FritzBox phone monitor reconnect failed, retrying"), program.log()
    with open(program.hosts, "w") as f:
        f.write("127.0.0.1 localhost\n")
    intake = socket.create_connection(("127.0.0.1", program.tcp_port))

    try:
        record = status(program, origin=own).json()
    finally:
        intake.close()
    assert record["version"] == "1.26"
    assert [(l["name"], l["port"], l["open"]) for l in record["listeners"]] == [
        ("https", program.https_port, True), ("tcpIntake", program.tcp_port, True)]
    certificate = record["certificate"]
    assert (certificate["subject"], certificate["alternativeNames"], certificate["daysLeft"],
            certificate["problem"]) == ("CN=localhost", ["DNS:localhost"], 10, ""), certificate
    assert [(e["host"], e["present"]) for e in record["hostsFile"]["entries"]] == [
        ("localhost", True), ("irisplus.localhost", False)]
    central_load = record["centralConfiguration"]
    assert central_load["loaded"] is False and central_load["at"] and central_load["error"], central_load
    telephony = record["telephony"]
    assert telephony["monitor"] == "reconnecting" and telephony["since"], telephony
    assert "Connection refused" in telephony["lastError"], telephony
    directory = record["crsTransfer"]["directories"][0]
    assert (record["crsTransfer"]["agentId"], directory["directory"], directory["state"]) == (
        4711, missing, "NOT FOUND")
    assert record["connections"]["https"] >= 1 and record["connections"]["tcpIntake"] == 1, record["connections"]
    warnings = "\n".join(record["recentWarnings"])
    for text in ("TLS certificate for localhost expires on", "[CRS TRANSFER] unable to watch directory",
                 "FritzBox phone monitor connection lost"):
        assert text in warnings, warnings

    # The same record for a browser, escaped; and to an allowed back office.
    page = status(program, headers={"Accept": BROWSER_ACCEPT}, origin=BACK_OFFICE)
    assert page.header("Content-Type") == "text/html; charset=utf-8"
    assert "<th>monitor</th><td>reconnecting</td>" in page.text()
    assert "<th>daysLeft</th><td>10</td>" in page.text()
    assert secrets_in(page.text(), reports) == []
    assert secrets_in(json.dumps(record), reports) == []
    assert secrets_in(status(program).text(), reports) == []

    # A foreign page learns nothing.
    refused = program.request("/status", origin="https://foreign.example")
    assert (refused.status, refused.body) == (403, b"")
    refused = program.request("/status", headers={"Sec-Fetch-Site": "cross-site"})
    assert (refused.status, refused.body) == (403, b"")

    # A renewed certificate shows once it is in use.
    renewed_cert, renewed_key = issue(pki, str(tmp_path), "renewed", days=90)
    install(renewed_key, key)
    install(renewed_cert, cert)
    assert program.wait_for_log(REPLACED), program.log()
    assert status(program).json()["certificate"]["daysLeft"] == 90


def test_status_shows_a_refused_update_and_the_loaded_configuration(halvane, central, reports, tmp_path):
    publisher = Publisher(str(tmp_path))
    offer(central, {"UpdateBinary": f"https://{central.host}/dl/halvane-1.27"}, download=NEW_PROGRAM,
          signature=publisher.sign(NEW_PROGRAM + b" "))
    # A copy: an update that went through would replace the program's file.
    folder = tmp_path / "program"
    folder.mkdir()
    binary = str(folder / "halvane")
    shutil.copy2(harness.BINARY, binary)
    program = halvane(env={"HALVANE_UPDATE_KEY_FILE": publisher.public, "HALVANE_ERROR_DSN": reports.dsn},
                      binary=binary).listen().start()

    assert program.wait_for_log("[WARNING] [UPDATE]"), program.log()
    record = harness.wait_until(lambda: (r := status(program).json())["update"]["checkedAt"] and r)
    assert record["update"]["ok"] is False
    assert "the update signature does not match the update key" in record["update"]["outcome"], record["update"]
    central_load = record["centralConfiguration"]
    assert (central_load["loaded"], central_load["error"]) == (True, ""), central_load
    assert record["telephony"] == {"monitor": "not started", "since": None, "lastError": ""}
    assert record["crsTransfer"] == {"agentId": 0, "directories": []}
    assert [(e["host"], e["present"]) for e in record["hostsFile"]["entries"]] == [
        ("localhost", True), ("irisplus.localhost", True)]
    assert secrets_in(json.dumps(record), reports) == []
    assert os.path.getsize(binary) == os.path.getsize(harness.BINARY)
