"""Browser channel "/ws": relay between pages, broadcasts by "/ws-transfer",
size limit, joined frames, dropped pages and refused upgrades."""
import contextlib
import json
import select

import pytest

import harness
from browser_channel import Page, broadcast_lines, raw_page, read_frame, read_until_closed, start

# More than loopback buffers hold for a page that reads nothing, so its writer
# stays busy; within the 10 MiB that a form may carry.
BIG = 9 * 1024 * 1024


def connect_pages(program, count):
    """Pages that are registered on the hub: each sees its own first message
    come back, then the ones of the pages after it, so nothing is left over."""
    pages = []
    for i in range(count):
        page = Page(program)
        page.send(f"ready:{i}")
        assert page.recv_all(1) == [f"ready:{i}"]
        pages.append(page)
    for i, page in enumerate(pages):
        later = [f"ready:{j}" for j in range(i + 1, count)]
        if later:
            assert page.recv_all(len(later)) == later
    return pages


def transfer(program, payload, conn=None):
    return program.request("/ws-transfer", "POST", form={"payload": payload}, conn=conn)[:2]


def reports_naming(reports, text):
    return [e for e in reports.events() if text in json.dumps(e)]


def wait_for_pages(program, count):
    """Broadcasts probes until one reaches `count` pages."""
    line = f"[INFO] Reached {count} by broadcast "
    start = len(broadcast_lines(program))

    def probe():
        transfer(program, "probe")
        return line in broadcast_lines(program)[start:]
    assert harness.wait_until(probe, timeout=30, interval=0.2), broadcast_lines(program)[-5:]


def test_broadcast_reaches_every_page_unchanged(halvane):
    p = start(halvane)
    assert p.request("/ws-transfer", query={"payload": "nobody"})[:2] == (204, b"")
    assert p.request("/ws-transfer", query={"payload": ""})[:2] == (204, b"")
    assert broadcast_lines(p) == ["[INFO] Nobody reached by broadcast "]

    a, b = connect_pages(p, 2)
    assert transfer(p, "line 1\nline 2 ") == (200, b"")
    assert a.recv() == b.recv() == "line 1\nline 2 "
    assert broadcast_lines(p)[-1] == "[INFO] Reached 2 by broadcast "
    assert p.request("/ws-transfer", "PUT", query={"payload": "x"})[:2] == (400, b"Only POST and GET requests allowed")


def test_page_message_is_trimmed_and_relayed_to_every_page_with_the_sender(halvane):
    p = start(halvane)
    a, b = connect_pages(p, 2)
    a.send("  TOMA:line 1\nline 2\n\t")
    assert a.recv() == b.recv() == "TOMA:line 1 line 2"
    b.send("\u00a0\u3000")
    assert a.recv() == b.recv() == ""
    # Relays from pages write no broadcast line.
    assert broadcast_lines(p) == []


def test_largest_message_is_relayed_and_a_larger_one_closes_with_1009(halvane):
    p = start(halvane)
    a, b = connect_pages(p, 2)
    a.send("x" * 51200)
    assert b.recv() == "x" * 51200
    a.send("y" * 51201)
    assert a.wait_closed() == 1009
    assert transfer(p, "marker") == (200, b"")
    assert b.recv() == "marker"
    assert not [l for l in p.log_lines() if l.startswith("error: ")]


def test_messages_that_pile_up_arrive_in_one_frame(halvane):
    p = start(halvane)
    page, _ = raw_page(p, rcvbuf=4096)
    wait_for_pages(p, 1)
    # The page reads nothing yet: its writer is busy with the big message
    # while the next two wait in its queue.
    with contextlib.closing(p.connection()) as conn:
        assert transfer(p, "B" * BIG, conn) == (200, b"")
        # Its first bytes at the page show the writer on the big message alone.
        assert select.select([page], [], [], 10)[0]
        assert transfer(p, "m1", conn) == (200, b"")
        assert transfer(p, "m2", conn) == (200, b"")
    while True:
        opcode, payload = read_frame(page)
        assert opcode == 1
        if len(payload) == BIG:
            break
    assert read_frame(page) == (1, b"m1\nm2")


def test_slow_page_with_a_full_queue_is_dropped_while_others_keep_receiving(halvane):
    p = start(halvane)
    (fast,) = connect_pages(p, 1)
    slow, _ = raw_page(p, rcvbuf=4096)
    wait_for_pages(p, 2)
    before = len(broadcast_lines(p))
    with contextlib.closing(p.connection()) as conn:
        assert transfer(p, "B" * BIG, conn) == (200, b"")
        # The fast page has the big message before the small ones start: on a
        # loaded machine its writer could still be busy with it after 256.
        got = []
        while not got:
            got.extend(m for m in fast.recv(60).split("\n") if m != "probe")
        assert got == ["B" * BIG]
        for i in range(300):
            assert transfer(p, f"n{i}", conn) == (200, b"")
    lines = broadcast_lines(p)[before:]
    # The slow page was counted until its queue of 256 overflowed (that pass
    # still counted it), and never after: its writer was stuck all along.
    reached_two = lines.count("[INFO] Reached 2 by broadcast ")
    assert lines == ["[INFO] Reached 2 by broadcast "] * reached_two + \
        ["[INFO] Reached 1 by broadcast "] * (301 - reached_two)
    assert 1 + 256 <= reached_two < 301
    got = []
    while "n299" not in got:
        got.extend(m for m in fast.recv(30).split("\n") if m != "probe")
    assert got == [f"n{i}" for i in range(300)]
    # Its writer gives up on the big message after the write wait.
    assert read_until_closed(slow, timeout=60)


@pytest.mark.parametrize("headers,status", [
    ({"Sec-WebSocket-Version": "12"}, "426"),
    ({"Origin": "https://foreign.example"}, "403"),
])
def test_refused_upgrades(halvane, reports, headers, status):
    p = start(halvane, env={"HALVANE_ERROR_DSN": reports.dsn})
    tls, answer = raw_page(p, request_headers=headers)
    assert answer.split(" ")[1] == status, answer
    tls.close()
    if status == "403":
        return  # refused before the channel sees it
    warning = harness.wait_until(lambda: [l for l in p.log_lines() if l.startswith("[WARNING] ") and
                                          "websocket" in l.lower()])
    assert warning, p.log()
    text = warning[0][len("[WARNING] "):-1]
    assert harness.wait_until(lambda: len(reports_naming(reports, text)) == 1)


def test_plain_request_to_ws_is_refused_logged_and_reported(halvane, reports):
    p = start(halvane, env={"HALVANE_ERROR_DSN": reports.dsn})
    status, body, _ = p.request("/ws")
    assert status == 400 and body
    assert p.wait_for_log("[WARNING] " + body.decode())
    assert harness.wait_until(lambda: len(reports_naming(reports, body.decode())) == 1)
    assert p.request("/ws", "POST", headers={"Connection": "Upgrade", "Upgrade": "websocket"}).status == 405
