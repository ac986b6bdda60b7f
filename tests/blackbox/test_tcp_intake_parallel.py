"""The TCP intake under load: many deliveries on parallel connections, and
many idle connections."""
import collections
import contextlib
import resource
import os
import socket
import threading
import time

import pytest

import harness
import local_peers
from test_tcp_intake import TOKEN, form, intake  # noqa: F401  (fixture)


# Generous: under ThreadSanitizer each hand-over to the import takes about a second of CPU.
WAIT = 900
# Generous bounds on what a burst may leave behind: before the intake and the
# pool were bounded, 200 deliveries left 150 to 200 threads and 30 to 114 MB,
# 1000 idle connections 77 MB; now they leave a few threads and 2 MB.
EXTRA_THREADS = 16
EXTRA_RESIDENT_KIB = 16 * 1024

linux_only = pytest.mark.skipif(harness.WINDOWS, reason="reads the program's /proc entry")


def status(pid):
    """Threads and resident KiB of the process, from /proc."""
    values = {}
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            key, _, value = line.partition(":")
            values[key] = value.split()
    return int(values["Threads"][0]), int(values["VmRSS"][0])


def resident_back(pid, before):
    """Waits for the resident size to come back within the bound of `before`."""
    return harness.wait_until(lambda: status(pid)[1] <= before + EXTRA_RESIDENT_KIB)


def sanitized(pid):
    """True when a sanitizer's runtime runs in the process: its shadow memory
    and its quarantine of freed blocks make the resident size say nothing."""
    with open(f"/proc/{pid}/maps") as f:
        maps = f.read()
    return "libasan" in maps or "libtsan" in maps


def descriptors(pid):
    return len(os.listdir(f"/proc/{pid}/fd"))


def settle(value, quiet=1.0, timeout=120.0):
    """Waits until value() has stayed the same for `quiet` seconds."""
    last, since = value(), time.monotonic()
    deadline = since + timeout
    while time.monotonic() < deadline and time.monotonic() - since < quiet:
        time.sleep(0.05)
        now = value()
        if now != last:
            last, since = now, time.monotonic()


def send_all(tcp_port, sent):
    """Delivers each text on a connection of its own, all at once; gives what came back on each."""
    answers = [None] * len(sent)
    ready = threading.Barrier(len(sent))

    def send(i):
        ready.wait()
        answers[i] = local_peers.deliver(tcp_port, sent[i].encode(), WAIT)

    threads = [threading.Thread(target=send, args=(i,)) for i in range(len(sent))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    return answers


def imported(central):
    return collections.Counter(form(r)["xml"][0] for r in central.received("/ostra/import/"))


def test_parallel_deliveries_arrive_exactly_once_and_the_intake_goes_on(intake, central):
    h, tcp_port, _ = intake()
    count = 200
    sent = [f"<booking n='{i}'>{'x' * (i * 37 % 2000)}</booking>" for i in range(count)]
    assert send_all(tcp_port, sent) == [b""] * count
    assert harness.wait_until(lambda: len(central.received("/ostra/import/")) >= count, timeout=WAIT)
    assert imported(central) == collections.Counter(sent)

    assert local_peers.deliver(tcp_port, b"<after-burst/>", WAIT) == b""
    assert harness.wait_until(lambda: imported(central)["<after-burst/>"] == 1, timeout=WAIT)
    assert sum(imported(central).values()) == count + 1
    assert TOKEN not in h.log()


@linux_only
def test_burst_leaves_threads_and_memory_bounded(intake, central):
    h, tcp_port, _ = intake()
    threads_before, resident_before = status(h.pid)
    count = 200
    sent = [f"<booking n='{i}'>{'y' * 1500}</booking>" for i in range(count)]
    assert send_all(tcp_port, sent) == [b""] * count
    assert harness.wait_until(lambda: len(central.received("/ostra/import/")) >= count, timeout=WAIT)

    # Every connection has been closed: the pool's threads still live (they end
    # when idle for 30 s), and the freed memory is on its way back to the system.
    threads_after, _ = status(h.pid)
    assert threads_after <= threads_before + EXTRA_THREADS, (threads_before, threads_after)
    if not sanitized(h.pid):
        assert resident_back(h.pid, resident_before), (resident_before, status(h.pid))


def test_idle_connections_wait_their_turn_and_leave_memory_bounded(intake):
    h, tcp_port, _ = intake(sign_on=False)
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    count = 1000
    if hard < count + 100:
        pytest.skip(f"the descriptor limit {hard} is too low for {count} connections")
    resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, count + 100), hard))
    before = None if harness.WINDOWS else status(h.pid)
    try:
        with contextlib.ExitStack() as idle:
            for _ in range(count):
                idle.enter_context(socket.create_connection(("127.0.0.1", tcp_port), timeout=WAIT))
            # The intake takes in a bounded number; the kernel's backlog holds the rest, refusing none.
            if harness.WINDOWS:
                time.sleep(2)
            else:
                settle(lambda: descriptors(h.pid))
        # Each closed one is an empty delivery; a delivery after them is handed over once they are.
        assert local_peers.deliver(tcp_port, b"<after-idle/>", WAIT) == b""
        assert h.wait_for_log("[INFO] <after-idle/> ", timeout=WAIT)
    finally:
        resource.setrlimit(resource.RLIMIT_NOFILE, (soft, hard))
    if before is not None and not sanitized(h.pid):
        assert resident_back(h.pid, before[1]), (before, status(h.pid))
