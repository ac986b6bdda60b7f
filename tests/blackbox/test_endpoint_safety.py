"""What no local peer may do to the HTTPS endpoint: make it read a body it
refuses, talk it into a weak TLS profile, damage a page's stream by asking for
new keys in the middle of a write, or flood its log."""
import concurrent.futures
import contextlib
import os
import socket
import ssl
import string
import subprocess
import time

import pytest

import harness
from browser_channel import broadcast_lines, start
from test_browser_channel import transfer, wait_for_pages
from test_https_endpoint import FORM

MIB = 1024 * 1024
FORM_LIMIT = 10 * MIB
# A refusal comes as soon as the header is in; a program that waits for the
# body instead is given up on after this long, before it has read much.
ANSWER_WAIT = 5
TLS_RECORD = 16 * 1024  # the most plaintext one record carries


def memory_kib(pid):
    """The program's resident memory now and at its peak (VmRSS, VmHWM), in KiB."""
    with open(f"/proc/{pid}/status") as f:
        fields = dict(line.split(":", 1) for line in f)
    return int(fields["VmRSS"].split()[0]), int(fields["VmHWM"].split()[0])


def sanitized(pid):
    """True when the program runs under a sanitizer, whose own memory dwarfs the program's."""
    with open(f"/proc/{pid}/maps") as f:
        return any("libasan" in line or "libtsan" in line for line in f)


def form_post(path, length, headers):
    lines = [f"POST {path} HTTP/1.1", "Host: localhost", "Content-Type: application/x-www-form-urlencoded",
             f"Content-Length: {length}"] + [f"{name}: {value}" for name, value in headers.items()]
    return ("\r\n".join(lines) + "\r\n\r\n").encode()


def begin(program, head, body_starts=False):
    """A connection that sent `head` and, when `body_starts`, the body's first
    bytes up to a full TLS record, and nothing more."""
    tls = program.tls_connect(timeout=ANSWER_WAIT)
    # One record goes out in one write: a refusal, however quick, cannot
    # break the sending off and with it the connection's TLS state.
    tls.sendall(head + b"x" * (TLS_RECORD - len(head)) if body_starts else head)
    return tls


def read_answer(tls, deadline, to_end):
    """What came before `deadline`: up to the end of the answer's head, or of
    the stream when `to_end`; and whether the program ended the connection."""
    data = b""
    while to_end or b"\r\n\r\n" not in data:
        # What came while another connection was waited for is taken too.
        tls.settimeout(max(0.1, deadline - time.monotonic()))
        try:
            chunk = tls.recv(65536)
        except socket.timeout:
            break
        except (ssl.SSLError, ConnectionError):
            return data, True
        if not chunk:
            return data, True
        data += chunk
    return data, False


def test_refused_form_is_answered_before_its_body(halvane):
    p = start(halvane)
    big = 32 * MIB
    cases = [  # headers, whether the body starts
        ({"Origin": "https://evil.example"}, True),
        ({"Sec-Fetch-Site": "cross-site"}, True),
        ({"Origin": "https://evil.example", "Expect": "100-continue"}, False),
    ]
    assert p.request("/ping").body == b"1.26"  # TLS's first use does not count
    before = memory_kib(p.pid)
    held = [begin(p, form_post("/handle", big, headers), body_starts) for headers, body_starts in cases]
    try:
        # Each request is still open: they hold neither the endpoint nor memory.
        assert p.request("/ping").body == b"1.26"
        deadline = time.monotonic() + ANSWER_WAIT
        answers = [read_answer(tls, deadline, to_end=True) for tls in held]
        grown = [now - then for now, then in zip(memory_kib(p.pid), before)]
    finally:
        for tls in held:
            tls.close()
    # Nothing before the 403 (no "100 Continue"), nothing after its head, and the connection ended.
    got = [(data[:12], data.endswith(b"\r\n\r\n"), ended) for data, ended in answers]
    assert got == [(b"HTTP/1.1 403", True, True)] * len(cases), list(zip(cases, answers))
    if not sanitized(p.pid):
        assert max(grown) <= 8 * 1024, f"resident and peak memory grew by {grown} KiB"


def test_form_over_the_limit_is_refused_before_its_body(halvane):
    p = start(halvane)
    own = f"https://localhost:{p.https_port}"
    cases = [{}, {"Origin": own, "Expect": "100-continue"}]
    held = [begin(p, form_post("/handle", FORM_LIMIT + 1, headers)) for headers in cases]
    deadline = time.monotonic() + ANSWER_WAIT
    answers = [read_answer(tls, deadline, to_end=False)[0] for tls in held]
    for tls in held:
        tls.close()
    assert [data[:12] for data in answers] == [b"HTTP/1.1 413"] * len(cases), list(zip(cases, answers))
    # A form of the limit's size is read whole and handed on; it names no target.
    body = b"pad=" + b"x" * (FORM_LIMIT - 4)
    before, _ = memory_kib(p.pid)
    # The second one finds the allocator's limit for fresh mappings raised by the first.
    assert [p.request("/handle", "POST", FORM, body).status for _ in range(2)] == [400, 400]
    # Their megabytes go back to the system once the request is gone.
    if not sanitized(p.pid):
        assert harness.wait_until(lambda: memory_kib(p.pid)[0] - before <= 2 * 1024), (before, memory_kib(p.pid))


def negotiate(program, version, suites=None):
    """(protocol, suite) of a handshake offering only `version` and `suites`; None when refused."""
    context = program.pki.client_context()
    context.minimum_version = context.maximum_version = version
    if suites:
        context.set_ciphers(suites)
    try:
        with socket.create_connection(("127.0.0.1", program.https_port), timeout=10) as plain:
            with context.wrap_socket(plain, server_hostname="localhost") as tls:
                return tls.version(), tls.cipher()[0]
    except (ssl.SSLError, ConnectionError):
        return None


def test_tls_profile(halvane):
    p = start(halvane)
    # The test certificate's key is RSA: ECDHE_RSA suites are the ones it can serve.
    tls12, tls13 = ssl.TLSVersion.TLSv1_2, ssl.TLSVersion.TLSv1_3
    cases = [  # version, suites offered, accepted
        (tls12, "ECDHE-RSA-AES128-SHA", False),  # CBC
        (tls12, "ECDHE-RSA-AES256-SHA384", False),  # CBC
        (tls12, "AES128-GCM-SHA256", False),  # no forward secrecy
        (ssl.TLSVersion.TLSv1_1, "DEFAULT:@SECLEVEL=0", False),  # the level lets the client offer it
        (tls12, "ECDHE-RSA-AES128-GCM-SHA256", True),
        (tls13, None, True),
    ]
    wrong = [(version.name, suites, got) for version, suites, accepted in cases
             if ((got := negotiate(p, version, suites)) is not None) != accepted]
    assert wrong == [], wrong
    # The server's preference decides, not the order the client offers.
    offered = ["ECDHE-RSA-AES128-GCM-SHA256", "ECDHE-RSA-AES256-GCM-SHA384"]
    chosen = {negotiate(p, tls12, ":".join(order)) for order in (offered, offered[::-1])}
    assert len(chosen) == 1 and None not in chosen, chosen


PAGE_MESSAGES = 64
PAGE_MESSAGE_SIZE = 128 * 1024  # 8 MiB in all: more than the program's socket and the page's buffer take


def page_message(index):
    """What tls_page_client expects as message `index`: its number, ":", then
    letters that depend on number and position."""
    text = f"{index}:"
    first = (index + len(text)) % 26
    letters = string.ascii_lowercase[first:] + string.ascii_lowercase[:first]
    return text + (letters * (PAGE_MESSAGE_SIZE // 26 + 1))[:PAGE_MESSAGE_SIZE - len(text)]


def page_client():
    path = os.environ.get("HALVANE_TLS_PAGE_CLIENT") or os.path.join(os.path.dirname(harness.BINARY),
                                                                     "tls_page_client")
    assert os.access(path, os.X_OK), f"{path} missing: build the target tls_page_client"
    return path


@pytest.mark.parametrize("version", ["tls1.3", "tls1.2"])
def test_page_asking_for_new_keys_in_the_middle_of_a_write_reads_an_intact_stream(halvane, version):
    p = start(halvane)
    client = subprocess.Popen([page_client(), str(p.https_port), version, str(PAGE_MESSAGES),
                               str(PAGE_MESSAGE_SIZE)], stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
    try:
        line = client.stdout.readline()
        assert line == "upgraded\n", line + client.stdout.read()
        wait_for_pages(p, 1)
        with contextlib.closing(p.connection()) as conn:
            for i in range(PAGE_MESSAGES):
                assert transfer(p, page_message(i), conn) == (200, b"")
        # The page was counted each time: its writer waits, it was not dropped.
        assert broadcast_lines(p)[-PAGE_MESSAGES:] == ["[INFO] Reached 1 by broadcast "] * PAGE_MESSAGES
        out, _ = client.communicate("go\n", timeout=90)
    finally:
        client.kill()
        client.wait()
    assert client.returncode == 0, out
    if version == "tls1.3":
        # A key update is part of TLS 1.3: the stream goes on.
        assert f"received {PAGE_MESSAGES} of {PAGE_MESSAGES}" in out, out


def test_failed_handshakes_add_a_bounded_number_of_log_lines(halvane):
    p = start(halvane)
    before = len(p.log_lines())

    def probe(count):
        for _ in range(count):
            with socket.create_connection(("127.0.0.1", p.https_port), timeout=10) as plain:
                plain.sendall(b"GET / HTTP/1.0\r\n\r\n")
                with contextlib.suppress(ConnectionError):
                    while plain.recv(4096):
                        pass

    with concurrent.futures.ThreadPoolExecutor(8) as pool:
        for done in [pool.submit(probe, 250) for _ in range(8)]:
            done.result()
    assert p.request("/ping").body == b"1.26"
    # Each probe's line, when there is one, is written before its connection closes.
    lines = p.log_lines()[before:]
    # Ten lines of a kind a minute and a summary; the probes may span two minutes.
    assert 1 <= len(lines) <= 22, (len(lines), lines[:3])
