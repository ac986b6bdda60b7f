"""Thousands of idle TLS connections from one local process cost the program a
bounded amount of memory, and pages are still served."""
import resource

import pytest

from browser_channel import start
from test_endpoint_safety import memory_kib, sanitized

CONNECTIONS = 3000


def test_thousands_of_idle_tls_connections_cost_at_most_64_mib(halvane):
    soft, hard = resource.getrlimit(resource.RLIMIT_NOFILE)
    need = CONNECTIONS + 200
    if hard != resource.RLIM_INFINITY and hard < need:
        pytest.skip(f"this process may open only {hard} descriptors")
    resource.setrlimit(resource.RLIMIT_NOFILE, (max(soft, need), hard))
    try:
        p = start(halvane)
        assert p.request("/ping").body == b"1.26"
        before = memory_kib(p.pid)
        held = []
        try:
            # Each completes its handshake and then says nothing more.
            for _ in range(CONNECTIONS):
                held.append(p.tls_connect())
            grown = [now - then for now, then in zip(memory_kib(p.pid), before)]
            assert p.request("/ping").body == b"1.26"
        finally:
            for tls in held:
                tls.close()
        if not sanitized(p.pid):
            assert max(grown) <= 64 * 1024, f"resident and peak memory grew by {grown} KiB"
    finally:
        resource.setrlimit(resource.RLIMIT_NOFILE, (soft, hard))
