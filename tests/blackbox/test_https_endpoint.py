import contextlib
import socket
import ssl
import subprocess
import time

import pytest

import harness
from harness import listening

FORM = {"Content-Type": "application/x-www-form-urlencoded"}
CROSS_ORIGIN_HEADERS = [
    ("Access-Control-Allow-Origin", "*"),
    ("Access-Control-Allow-Methods", "POST, GET, OPTIONS, PUT, DELETE"),
    ("Access-Control-Allow-Headers", "Accept, Content-Type, Content-Length, Accept-Encoding, X-CSRF-Token, "
                                     "Authorization, Auth-Token, X-Requested-With"),
    ("P3p", 'CP="CURa ADMa DEVa PSAo PSDo OUR BUS UNI PUR INT DEM STA PRE COM NAV OTC NOI DSP COR"'),
]


def start(halvane, env=None):
    """The program's endpoint on ports of its own, not yet started."""
    return halvane(args=["-disable-update-check"], env=env).listen()


@pytest.fixture
def endpoint(halvane):
    return start(halvane).start()


def test_router_answers_and_headers(endpoint):
    cases = [
        # method, path, status, body, content type
        ("GET", "/ping", 200, b"1.26", "text/plain; charset=utf-8"),
        ("POST", "/ping?x=1", 200, b"1.26", "text/plain; charset=utf-8"),
        ("GET", "/PING", 200, b"", None),
        ("GET", "/ping/", 200, b"", None),
        ("GET", "/nowhere", 200, b"", None),
        ("OPTIONS", "/handle", 200, b"", None),
        ("OPTIONS", "/no/such/path", 200, b"", None),
        ("GET", "/login", 401, b"", None),
    ]
    for method, path, status, body, content_type in cases:
        a = endpoint.request(path, method)
        assert (a.status, a.body) == (status, body), (method, path)
        assert a.headers[:4] == CROSS_ORIGIN_HEADERS, (method, path, a.headers)
        assert a.header("Content-Type") == content_type, (method, path)
    # A preflight of a hand-over reaches no target.
    assert not any("[HANDLE TRANSFER]" in line for line in endpoint.log_lines())


def test_config_before_and_after_login(endpoint):
    before = endpoint.request("/config")
    assert before.header("Content-Type") == "text/plain; charset=utf-8"
    assert before.body == (b'{"version":"1.26","tcpPort":%d,"httpsPort":%d,"startAmadeusOnDemand":true,'
                           b'"destinationPorts":{"irisPlus":13000,"shopHolidays":12251},"token":"",'
                           b'"crsTransferAgentId":0,"crsTransferDirectories":null}'
                           % (endpoint.tcp_port, endpoint.https_port))

    assert endpoint.request("/login?token=from%20query").status == 200
    assert endpoint.config()["token"] == "from query"

    # The body's value wins over the query's.
    a = endpoint.request("/login?token=q", "POST", FORM, "token=se%3Ccret%26")
    assert a.status == 200
    after = endpoint.request("/config")
    assert after.body == before.body.replace(b'"token":""', b'"token":"se\\u003ccret\\u0026"')

    assert endpoint.request("/login?token=").status == 200
    assert endpoint.config()["token"] == ""

    lines = endpoint.log_lines()
    assert lines.count("[INFO] Logged in as  ") == 3
    assert not any("from query" in l or "se<cret" in l for l in lines)


def test_foreign_origin_is_refused(endpoint):
    own = f"https://localhost:{endpoint.https_port}"
    central = "https://" + endpoint.env["HALVANE_CENTRAL_HOST"]
    for origin in [own, central]:
        a = endpoint.request("/login?token=allowed", origin=origin)
        assert a.status == 200, origin
        assert a.headers[:4] == CROSS_ORIGIN_HEADERS
    for headers in [{"Origin": "https://evil.example"}, {"Origin": "null"},
                    {"Origin": f"http://localhost:{endpoint.https_port}"}, {"Sec-Fetch-Site": "cross-site"}]:
        for method in ["GET", "OPTIONS"]:
            a = endpoint.request("/login?token=evil", method, headers)
            assert (a.status, a.body) == (403, b""), headers
            assert a.header("Access-Control-Allow-Origin") is None
    assert endpoint.config()["token"] == "allowed"

    # curl sends no Origin: it is served.
    out = subprocess.run(["curl", "-sS", "-i", "--cacert", endpoint.pki.ca_cert,
                          f"https://localhost:{endpoint.https_port}/ping"], capture_output=True, check=True)
    assert out.stdout.startswith(b"HTTP/1.1 200")
    assert out.stdout.endswith(b"\r\n\r\n1.26")


def test_allowed_origins_setting(halvane):
    e = start(halvane, env={"HALVANE_ALLOWED_ORIGINS": "https://a.example,https://b.example:8443"}).start()
    assert e.request("/ping", origin="https://b.example:8443").status == 200
    assert e.request("/ping", origin="https://b.example").status == 403


def test_start_lines_use_configured_ports(endpoint):
    lines = endpoint.log_lines()
    tcp = lines.index(f"[INFO] [START] tcp listener {endpoint.tcp_port} ")
    https = lines.index(f"[INFO] [START] https listener {endpoint.https_port} ")
    assert tcp < https
    assert listening(endpoint.tcp_port) and listening(endpoint.https_port)


def test_listens_on_loopback_only(endpoint):
    out = subprocess.run(["ss", "-Hltn", f"sport = :{endpoint.https_port}"], capture_output=True, text=True)
    if out.returncode != 0:
        pytest.skip("ss not available")
    assert f"127.0.0.1:{endpoint.https_port}" in out.stdout
    assert f"0.0.0.0:{endpoint.https_port}" not in out.stdout and "*:" not in out.stdout


def test_https_port_taken(halvane):
    e = start(halvane)
    with socket.socket() as taken:
        taken.bind(("127.0.0.1", e.https_port))
        taken.listen()
        e.start()
        time.sleep(0.5)
        assert e.proc.poll() is None
        assert not any(l.startswith("[WARNING]") and "UPDATE" not in l and "port.ini" not in l
                       for l in e.log_lines())
    assert e.stop() == 0


def test_key_not_matching_certificate(halvane, reports, tmp_path):
    other_key = tmp_path / "other.key"
    subprocess.run(["openssl", "genpkey", "-algorithm", "RSA", "-pkeyopt", "rsa_keygen_bits:2048",
                    "-out", str(other_key)], check=True, capture_output=True)
    e = start(halvane, env={"HALVANE_TLS_KEY_FILE": str(other_key), "HALVANE_ERROR_DSN": reports.dsn}).start()
    warnings = [l for l in e.log_lines() if l.startswith("[WARNING] tls: ")]
    assert len(warnings) == 1, e.log()
    assert listening(e.https_port)
    for _ in range(2):
        with pytest.raises((ssl.SSLError, ConnectionError)):
            e.request("/ping")
    assert harness.wait_until(lambda: len([l for l in e.log_lines() if "TLS handshake error" in l]) >= 2)
    assert harness.wait_until(lambda: [t for t in reports.texts() if t.startswith("tls: ")] == [warnings[0][10:-1]])


def test_ports_closed_while_central_configuration_loads(halvane, central):
    def slow(rec):
        time.sleep(3)
        return 200, {}, b"{}"
    central.routes["/halvane/config/0000.json"] = slow
    e = start(halvane).start(wait_for="loaded configuration: ")
    assert not listening(e.https_port)
    with pytest.raises(ConnectionRefusedError):
        e.request("/ping")
    assert e.wait_for_log("[START] https listener")
    assert e.request("/ping").body == b"1.26"


def test_bad_input_never_stops_the_server(endpoint):
    # (request, seconds to wait for an answer)
    cases = [
        (b"\x01\x02 nonsense\r\n\r\n", 10),
        (b"GET /ping\r\n\r\n", 10),
        (b"GET /ping HTTP/1.1\r\nHost x\r\n\r\n", 10),
        (b"GET /ping HTTP/1.1\r\nX-Big: " + b"a" * 100000 + b"\r\n\r\n", 10),
        (b"GET /login?token=%zz%&token=%E0%A4 HTTP/1.1\r\nHost: x\r\n\r\n", 10),
        (b"GET /login?token=%FF%FE\xc0\xaf HTTP/1.1\r\nHost: x\r\n\r\n", 10),
        # A body a byte short: the server waits for the rest, far longer than
        # the test needs to see that the cut-off request is never taken.
        (b"POST /login HTTP/1.1\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: 9\r\n\r\n"
         b"token=%G", 1),
    ]
    for raw, wait in cases:
        with endpoint.tls_connect(timeout=10) as s:
            s.settimeout(wait)
            try:
                # An oversized request is cut off while it is still being sent.
                s.sendall(raw)
                s.recv(65536)
            except (ssl.SSLError, ConnectionError, socket.timeout):
                pass
        assert endpoint.request("/ping").body == b"1.26", raw[:40]
    assert endpoint.config()["token"] == "\ufffd\ufffd\ufffd\ufffd"

    # A handshake left half done holds nothing but its own connection.
    stalled = socket.create_connection(("127.0.0.1", endpoint.https_port))
    stalled.sendall(b"\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03")
    try:
        assert endpoint.request("/ping").body == b"1.26"
    finally:
        stalled.close()


def test_transfer_coding_other_than_chunked_is_refused(endpoint):
    for coding in [b"gzip", b"chunked, gzip", b"identity"]:
        with endpoint.tls_connect(timeout=10) as s:
            s.sendall(b"POST /login HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: " + coding +
                      b"\r\nContent-Type: application/x-www-form-urlencoded\r\n\r\ntoken=smuggled")
            answer = b""
            while chunk := s.recv(4096):  # read to the end: the server closes
                answer += chunk
        assert answer.startswith(b"HTTP/1.1 400 Bad Request\r\n"), (coding, answer)
    # No length given: http.client sends the body chunked.
    chunked = endpoint.request("/login", "POST", FORM, iter([b"token=", b"chunked"]))
    assert chunked.status == 200
    assert endpoint.config()["token"] == "chunked"


def test_head_and_expect_continue(endpoint):
    with contextlib.closing(endpoint.connection(timeout=30)) as conn:
        head = endpoint.request("/ping", "HEAD", conn=conn)
        assert (head.status, head.header("Content-Length"), head.body) == (200, "4", b"")
        # The same connection: no stray body came before.
        assert endpoint.request("/ping", conn=conn).body == b"1.26"

    # curl asks for "100 Continue" before it sends a larger body.
    out = subprocess.run(["curl", "-sS", "-v", "--cacert", endpoint.pki.ca_cert, "--data-binary",
                          "token=long&pad=" + "x" * 4000, "-H", "Expect: 100-continue",
                          f"https://localhost:{endpoint.https_port}/login"], capture_output=True, check=True)
    assert b"HTTP/1.1 100 Continue" in out.stderr
    assert endpoint.config()["token"] == "long"
