"""A thread that cannot start: the intake drops the delivery it was for with
a warning and an error report, and the program goes on and ends cleanly.

The program runs with a preloaded library whose thread starts fail while a
flag file exists (root ignores RLIMIT_NPROC, so no limit can do this)."""
import os
import signal

import pytest

import harness
import local_peers
from test_tcp_intake import intake  # noqa: F401  (fixture)

SHIM = os.environ.get("HALVANE_FAIL_THREAD_START", "")

pytestmark = [harness.skip_on_windows("preloads a Linux library and reads /proc"),
              pytest.mark.skipif(not SHIM, reason="HALVANE_FAIL_THREAD_START names no preload library")]

# The blocking pool's threads end after 30 s without work.
IDLE_LIFETIME = 30


def threads(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("Threads:"):
                return int(line.split()[1])
    raise AssertionError("no thread count")


def test_failed_thread_start_drops_the_delivery_and_the_program_goes_on(intake, reports, tmp_path):
    flag = tmp_path / "no-threads"
    h, tcp_port, _ = intake(env={"LD_PRELOAD": SHIM, "HALVANE_FAIL_THREADS_FLAG": str(flag),
                                 "HALVANE_ERROR_DSN": reports.dsn,
                                 # The library comes before a sanitizer's runtime.
                                 "ASAN_OPTIONS": "verify_asan_link_order=0"},
                            sign_on=False)
    started = threads(h.pid)
    flag.touch()
    # Once the start-up's pool thread has ended, a delivery needs a new one.
    assert harness.wait_until(lambda: threads(h.pid) < started, timeout=IDLE_LIFETIME + 90), (started, threads(h.pid))

    assert local_peers.deliver(tcp_port, b"<lost/>") == b""
    line = h.wait_for_log("[WARNING] [TCP INTAKE] delivery dropped: blocking pool: cannot start a thread: ")
    assert line and " from 127.0.0.1:" in line, h.log()
    assert harness.wait_until(lambda: any("cannot start a thread" in t for t in reports.texts()))
    assert h.request("/ping").status == 200

    flag.unlink()
    assert local_peers.deliver(tcp_port, b"<after/>") == b""
    assert "[INFO] <after/> " in h.log_lines()
    assert "[INFO] <lost/> " not in h.log_lines()

    flag.touch()
    assert h.stop(signal.SIGTERM, timeout=10) == 0
