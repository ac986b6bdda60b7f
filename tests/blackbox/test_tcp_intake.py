"""The TCP intake: local programs deliver booking data on the TCP port."""
import urllib.parse

import pytest

import harness
import local_peers
from program import ports_ini

TOKEN = "sign-on-7f3a9c"


def form(record):
    return urllib.parse.parse_qs(record.body.decode(), keep_blank_values=True)


@pytest.fixture
def intake(halvane, central):
    """Starts the program with free ports; gives (program, tcp port, https port)."""
    central.routes["/ostra/import/"] = lambda rec: (200, {}, b"imported")

    def start(env=None, sign_on=True):
        h = halvane(args=["-disable-update-check"], env=env).listen().start()
        if sign_on:
            assert h.request(f"/login?token={TOKEN}").status == 200
        return h, h.tcp_port, h.https_port

    return start


def test_start_lines_and_delivery_without_sign_on(intake, central):
    h, tcp_port, https_port = intake(sign_on=False)
    lines = h.log_lines()
    tcp_line = lines.index(f"[INFO] [START] tcp listener {tcp_port} ")
    assert tcp_line < lines.index(f"[INFO] [START] https listener {https_port} ")

    assert local_peers.deliver(tcp_port, b"<booking/>") == b""
    assert h.wait_for_log("[WARNING] Unauthorized ")
    assert "[INFO] <booking/> " in h.log_lines()
    assert central.received("/ostra/import/") == []


def test_delivery_reaches_import_with_token_and_answer_is_logged(intake, central):
    h, tcp_port, _ = intake()
    data = "<booking application='tour'>a b & c</booking>"
    assert local_peers.deliver(tcp_port, data.encode()) == b""
    assert h.wait_for_log("[INFO] OSTRA responded: imported ")
    [record] = central.received("/ostra/import/")
    assert form(record) == {"token": [TOKEN], "xml": ["<booking application=\"ostra\">a b & c</booking>"]}
    assert record.headers["Content-Type"] == "application/x-www-form-urlencoded"
    assert TOKEN not in h.log()


def test_50_mib_delivery_arrives_intact(intake, central):
    h, tcp_port, _ = intake()
    head, tail = b"<booking note='a & b'>", b"</booking>"
    size = 50 * 1024 * 1024
    filler = b"0123456789abcdefghijklmnopqrstuvwxyz"
    middle = (filler * (size // len(filler) + 1))[:size - len(head) - len(tail)]
    assert local_peers.deliver(tcp_port, head + middle + tail) == b""
    assert harness.wait_until(lambda: central.received("/ostra/import/"), timeout=120)
    [record] = central.received("/ostra/import/")
    # Letters and digits pass form encoding unchanged, so the body is compared as bytes.
    quote = lambda b: urllib.parse.quote_plus(b).encode()
    assert record.body == f"token={TOKEN}&xml=".encode() + quote(head) + middle + quote(tail)


def test_silent_peer_blocks_nobody_and_limits_drop_deliveries(intake, central):
    h, tcp_port, _ = intake(env={"HALVANE_TCP_IDLE_TIMEOUT_SECONDS": "5",
                                 "HALVANE_TCP_MAX_DELIVERY_BYTES": "1000"})
    with local_peers.connect(tcp_port) as silent:
        silent.sendall(b"<half")
        assert local_peers.deliver(tcp_port, b"<whole/>") == b""
        assert harness.wait_until(lambda: central.received("/ostra/import/"))
        assert local_peers.deliver(tcp_port, b"y" * 1001) == b""
        assert h.wait_for_log("[WARNING] [TCP INTAKE] delivery dropped: more than 1000 bytes from 127.0.0.1:")
        silent.settimeout(30)
        assert silent.recv(10) == b""
    assert h.wait_for_log("[WARNING] [TCP INTAKE] delivery dropped: nothing received for 5 s from 127.0.0.1:")
    assert [form(r)["xml"] for r in central.received("/ostra/import/")] == [["<whole/>"]]


def test_second_instance_on_taken_port_exits_1(intake, halvane):
    first, tcp_port, https_port = intake(sign_on=False)
    second = halvane(args=["-disable-update-check"])
    second.write_ini(ports_ini(harness.free_port(), tcp_port))
    assert second.run(timeout=30) == 1
    prefix = f"Error listening: listen tcp 127.0.0.1:{tcp_port}: "
    if harness.WINDOWS:
        # The system words the reason, and the C runtime ends the line with CR LF.
        assert [line for line in second.stdout().splitlines() if line.startswith(prefix)], second.stdout()
    else:
        assert prefix + "Address already in use\n" in second.stdout()
    assert "Error listening" not in second.log()
    assert first.proc.poll() is None


def test_data_naming_irisplus_goes_to_irisplus(intake, central):
    iris = local_peers.claim(local_peers.TcpReceiver, 13000)
    if iris is None:
        pytest.skip("port 13000 is taken")
    try:
        h, tcp_port, _ = intake()
        for data in (b"<x src='IRISPLUS'/>", b"<x src='IrisPlus'/>"):
            assert local_peers.deliver(tcp_port, data) == b""
        assert local_peers.deliver(tcp_port, b"<x src='IRIS.plus'/>") == b""
        assert iris.wait_for(2)
        assert harness.wait_until(lambda: central.received("/ostra/import/"))
        assert sorted(iris.deliveries()) == [b"<x src='IRISPLUS'/>\n", b"<x src='IrisPlus'/>\n"]
        assert [form(r)["xml"] for r in central.received("/ostra/import/")] == [["<x src='IRIS.plus'/>"]]
    finally:
        iris.close()
