import os
import sys

import pytest

sys.path.insert(0, os.path.dirname(__file__))
import harness  # noqa: E402
import program  # noqa: E402


@pytest.fixture(scope="session")
def pki(tmp_path_factory):
    return harness.Pki(str(tmp_path_factory.mktemp("pki")))


@pytest.fixture
def reports():
    peer = harness.FakeErrorReports()
    yield peer
    peer.close()


@pytest.fixture
def central(pki):
    """A fake of the central services over HTTPS; tests add routes."""
    peer = harness.FakePeer(pki=pki)
    yield peer
    peer.close()


@pytest.fixture
def halvane(tmp_path, pki, central):
    """Makes programs (program.Program) wired to the fake central services and
    the test PKI; all are killed at the end."""
    made = []

    def make(env=None, args=(), **kwargs):
        base = {"HALVANE_CENTRAL_HOST": central.host, "HALVANE_API_HOST": central.host,
                "HALVANE_CA_FILE": pki.ca_cert,
                "HALVANE_TLS_CERT_FILE": pki.cert, "HALVANE_TLS_KEY_FILE": pki.key}
        base.update(env or {})
        h = program.Program(tmp_path / f"run{len(made)}", env=base, args=args, pki=pki, **kwargs)
        made.append(h)
        return h

    yield make
    for h in made:
        h.kill()
