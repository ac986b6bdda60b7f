"""The transfer targets Ostra, IRIS.plus and Shopholidays, reached through
"/handle" with fake peers on 127.0.0.1."""
import time
import urllib.parse

import pytest

import harness
import local_peers

TOKEN = "sign-on-5d1e42"


def form(record):
    return urllib.parse.parse_qs(record.body.decode(), keep_blank_values=True)


def query(record):
    return urllib.parse.parse_qs(urllib.parse.urlsplit(record.path).query, keep_blank_values=True)


@pytest.fixture
def program(halvane):
    """Starts the program with free listening ports and the given destination
    ports, signed on unless told otherwise."""
    def start(env=None, sign_on=True, **destinations):
        env = {"HALVANE_IRISPLUS_HOST": "localhost", **(env or {})}
        h = halvane(args=["-disable-update-check"], env=env).listen(**destinations).start()
        if sign_on:
            assert h.request(f"/login?token={TOKEN}").status == 200
        return h

    return start


def handle(program, target, data):
    """The status of "/handle" for `data` to `target`."""
    return program.request("/handle", "POST", form={"target": target, "data": data}).status


def claimed(request, make, port):
    """Holds a fixed port for the test, or skips it when the port is taken."""
    peer = local_peers.claim(make, port)
    if peer is None:
        pytest.skip(f"port {port} is taken")
    request.addfinalizer(peer.close)
    return peer


# ---------------------------------------------------------------- Ostra

def test_ostra_without_sign_on_is_unauthorized_and_sends_nothing(program, central):
    p = program(sign_on=False)
    assert handle(p, "ostra", "<booking/>") == 401
    assert p.wait_for_log("[WARNING] Error: Unauthorized ")
    assert central.received("/ostra/import/") == []


def test_ostra_posts_rewritten_form_and_any_answer_counts(program, central):
    central.routes["/ostra/import/"] = lambda rec: (500, {}, b"import broke")
    p = program()
    data = "<booking application='tour'><a application=\"x1\"/> a & b</booking>"
    assert handle(p, "OSTRA", data) == 200
    [record] = central.received("/ostra/import/")
    assert record.method == "POST"
    assert record.headers["Content-Type"] == "application/x-www-form-urlencoded"
    assert record.body.startswith(b"token=")
    assert form(record) == {"token": [TOKEN],
                            "xml": ["<booking application=\"ostra\"><a application=\"x1\"/> a & b</booking>"]}
    assert "[INFO] OSTRA responded: import broke " in p.log_lines()
    assert TOKEN not in p.log()


def test_ostra_unreachable_is_not_found_with_one_error_report(program, reports):
    closed = local_peers.RefusingPort()
    try:
        p = program(env={"HALVANE_CENTRAL_HOST": f"127.0.0.1:{closed.port}", "HALVANE_ERROR_DSN": reports.dsn})
        # The central configuration fails as well; its report comes first.
        assert harness.wait_until(lambda: len(reports.events()) >= 1)
        before = len(reports.events())
        assert handle(p, "ostra", "<booking/>") == 404
        assert p.wait_for_log("[WARNING] Error: Unable to connect to local Ostra ")
        assert harness.wait_until(lambda: len(reports.events()) > before)
        time.sleep(1)
        assert len(reports.events()) == before + 1
        assert not any("OSTRA responded" in line for line in p.log_lines())
        assert TOKEN not in p.log()
    finally:
        closed.close()


# ---------------------------------------------------------------- IRIS.plus

def test_irisplus_tcp_port_takes_data_as_it_came(request, program, central):
    tcp = claimed(request, local_peers.TcpReceiver, 13000)
    p = program()
    data = "<GATE2MX id='1'>a b & c\n</GATE2MX>"
    assert handle(p, "IrisPlus", data) == 200
    assert tcp.wait_for(1)
    assert tcp.deliveries() == [data.encode() + b"\n"]
    assert central.received("/halvane/convert") == []
    assert p.log_lines()[-1] == "[INFO] IRIS.plus compatibility for tcp/13000 "


def test_irisplus_gets_converter_error_page(request, program, central, pki):
    claimed(request, local_peers.RefusingPort, 13000)
    page = "<html>converter down & out</html>"
    central.routes["/halvane/convert"] = lambda rec: (500, {"Content-Type": "text/html"}, page.encode())
    iris = harness.FakePeer(pki=pki, routes={"/": lambda rec: (200, {}, b"ok")})
    request.addfinalizer(iris.close)
    p = program(irisPlus=iris.port)
    data = "<GATE2MX a='1'>x & y</GATE2MX>"

    assert handle(p, "irisplus", data) == 200

    [converted] = central.received("/halvane/convert")
    assert converted.method == "POST"
    assert converted.body == urllib.parse.urlencode({"data": data, "target": "irisplus"}).encode()
    [delivered] = iris.received()
    assert delivered.method == "GET"
    assert query(delivered) == {"request": [page]}
    lines = p.log_lines()
    assert f"[INFO] CONVERTER RESPONSE: {page} " in lines
    assert lines[-1] == "[INFO] transmitted successfully "


def test_irisplus_falls_through_to_uap_port(request, program, central):
    claimed(request, local_peers.RefusingPort, 13000)
    claimed(request, local_peers.RefusingPort, 4747)
    uap = claimed(request, lambda port: harness.FakePeer(routes={"/": lambda rec: (404, {}, b"no")}, port=port), 5322)
    configured = local_peers.RefusingPort()
    request.addfinalizer(configured.close)
    p = program(irisPlus=configured.port)
    data = "a b & c=d %41"

    assert handle(p, "irisplus", data) == 200

    [delivered] = uap.received()
    assert delivered.path.startswith("/?request=")
    assert query(delivered) == {"request": [data]}
    assert central.received("/halvane/convert") == []
    lines = p.log_lines()
    start = lines.index("[INFO] IRIS.plus compatibility for tcp/13000 ")
    chain = lines[start:]
    want = [
        "[INFO] IRIS.plus compatibility for tcp/13000 ",
        f"[INFO] CONVERTER RESPONSE: {data} ",
        f"[INFO] ENCODED: https://localhost:{configured.port}/?request=a+b+%26+c%3Dd+%2541 ",
        "[WARNING] Unable to connect to local IRIS.plus: ",
        "[INFO] use default port 4747 instead.. ",
        "[WARNING] Unable to connect to default IRIS.plus: ",
        "[INFO] use UAP port 5322 instead.. ",
        "[INFO] transmitted successfully ",
    ]
    assert len(chain) == len(want), chain
    for got, prefix in zip(chain, want):
        assert got.startswith(prefix), chain


# ---------------------------------------------------------------- Shopholidays

def test_shopholidays_gets_data_and_one_more_line_feed(program):
    shop = local_peers.TcpReceiver()
    try:
        p = program(shopHolidays=shop.port)
        assert handle(p, "shopholidays", "<trip id='7'>a & b</trip>\n") == 200
        assert shop.wait_for(1)
        assert shop.deliveries() == [b"<trip id='7'>a & b</trip>\n\n"]
    finally:
        shop.close()
    assert handle(p, "shopholidays", "<trip/>") == 404
    assert p.wait_for_log("[WARNING] Error: Unable to connect to local Shopholidays ")
