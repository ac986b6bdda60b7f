import json
import os

import harness
from harness import listening
from program import ports_ini


def update_warnings(h):
    return [l for l in h.log_lines() if l.startswith("[WARNING] [UPDATE]  ")]


def start(halvane, env=None, ini_extra=""):
    """The program on ports of its own, not yet started."""
    return halvane(args=["-disable-update-check"], env=env).listen(ini_extra)


def serve_central_doc(central, doc):
    central.routes["/halvane/config/0000.json"] = lambda rec: (200, {"Content-Type": "application/json"},
                                                               json.dumps(doc))


def test_without_network_ini_still_applies_and_files_are_written(halvane, reports):
    e = start(halvane, env={"HALVANE_CENTRAL_HOST": "127.0.0.1:9", "HALVANE_ERROR_DSN": reports.dsn},
              ini_extra="shopHolidays=12300\n")
    e.start()
    assert len(update_warnings(e)) == 1, e.log()
    assert harness.wait_until(lambda: len(reports.texts()) == 1)
    doc = e.config()
    assert (doc["httpsPort"], doc["tcpPort"]) == (e.https_port, e.tcp_port)
    assert doc["destinationPorts"] == {"irisPlus": 13000, "shopHolidays": 12300}
    assert listening(e.tcp_port)

    # No Bistro Portal here: two warnings, no folder made; CruiseCompass is made.
    appdata = e.appdata
    bistro = [l for l in e.log_lines() if "TravelTainment" in l]
    assert len(bistro) == 2 and all(l.startswith("[WARNING] ") for l in bistro)
    assert not os.path.exists(os.path.join(appdata, "TravelTainment"))
    with open(os.path.join(appdata, "CruiseCompass", "brelvikostra_port.ini"), "rb") as f:
        assert f.read() == str(e.tcp_port).encode()


def test_bistro_portal_files_hold_the_configured_ports(halvane):
    e = start(halvane, ini_extra="shopHolidays=0x3000\n")
    folder = os.path.join(e.appdata, "TravelTainment", "BistroPortal")
    os.makedirs(folder)
    with open(os.path.join(folder, "brelvikostra_port.ini"), "w") as f:
        f.write("[old]\nport=15001\n")
    e.start()
    for path, want in [(os.path.join(folder, "sabreholidays_port.ini"), b"12288"),
                       (os.path.join(folder, "brelvikostra_port.ini"), str(e.tcp_port).encode()),
                       (os.path.join(e.appdata, "CruiseCompass", "brelvikostra_port.ini"), str(e.tcp_port).encode())]:
        with open(path, "rb") as f:
            assert f.read() == want, path
        assert os.stat(path).st_mode & 0o777 == 0o644
    assert not any("port.ini" in l for l in e.log_lines())


def test_read_only_port_file_is_left_as_it_is(halvane, reports):
    e = start(halvane, env={"HALVANE_ERROR_DSN": reports.dsn})
    path = os.path.join(e.appdata, "CruiseCompass", "brelvikostra_port.ini")
    os.makedirs(os.path.dirname(path))
    with open(path, "w") as f:
        f.write("15001")
    os.chmod(path, 0o444)
    e.start()
    with open(path) as f:
        assert f.read() == "15001"
    assert os.stat(path).st_mode & 0o777 == 0o444
    assert f"[WARNING] open {path}: Permission denied " in e.log_lines()
    assert harness.wait_until(lambda: f"open {path}: Permission denied" in reports.texts())


def test_central_html_404_changes_nothing(halvane, central):
    central.routes["/halvane/config/0000.json"] = lambda rec: (404, {"Content-Type": "text/html"},
                                                               b"<html><body>Not Found</body></html>")
    e = start(halvane).start()
    assert len(update_warnings(e)) == 1
    doc = e.config()
    assert doc["startAmadeusOnDemand"] is True
    assert doc["destinationPorts"] == {"irisPlus": 13000, "shopHolidays": 12251}
    assert len(central.received("/halvane/config/0000.json")) == 1


def test_ini_wins_over_central_document(halvane, central):
    central_https = harness.free_port()
    serve_central_doc(central, {"httpsPort": central_https, "DestinationPorts": {"irisPlus": 13100},
                                "startAmadeusOnDemand": True})
    e = start(halvane)
    e.write_ini(ports_ini(e.https_port, e.tcp_port, "IrisPlus=13200\n").replace("[ports]", "[PORTS]") +
                "[Amadeus]\nstartOnDemand=off\n")
    e.start()
    assert e.wait_for_log(f"[START] https listener {e.https_port} ")
    assert not listening(central_https)
    doc = e.config()
    assert doc["destinationPorts"] == {"irisPlus": 13200, "shopHolidays": 12251}
    assert doc["startAmadeusOnDemand"] is False
    assert update_warnings(e) == []


def test_ini_ports_need_listening_and_valid_values(halvane, central):
    central_https, central_tcp = harness.free_port(), harness.free_port()
    serve_central_doc(central, {"httpsPort": central_https, "tcpPort": central_tcp,
                                "destinationPorts": {"irisPlus": 13100}})
    e = start(halvane)
    e.write_ini(f"[ports]\nhttpsPort={e.https_port}\ntcpPort={e.tcp_port}\nirisPlus=abc\n")
    e.https_port = central_https
    e.start()
    assert e.wait_for_log(f"[START] https listener {central_https} ")
    assert e.wait_for_log(f"[START] tcp listener {central_tcp} ")
    doc = e.config()
    assert doc["destinationPorts"] == {"irisPlus": 13100, "shopHolidays": 12251}


def test_central_member_of_wrong_type_is_skipped(halvane, central, reports):
    serve_central_doc(central, {"tcpPort": "15002", "startAmadeusOnDemand": False})
    e = start(halvane, env={"HALVANE_ERROR_DSN": reports.dsn})
    e.start()
    warnings = update_warnings(e)
    assert len(warnings) == 1 and "tcpPort" in warnings[0]
    assert harness.wait_until(lambda: len(reports.texts()) == 1)
    doc = e.config()
    assert doc["startAmadeusOnDemand"] is False
    assert doc["tcpPort"] == e.tcp_port
