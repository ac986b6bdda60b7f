"""The endpoint's certificate while the program runs: replaced pairs are
taken up for new connections, broken ones are refused, and a certificate
near its end is warned about."""
import datetime
import hashlib
import os
import shutil
import ssl
import subprocess
import time

import pytest

import harness

REPLACED = "[INFO] TLS certificate replaced: "
NOT_REPLACED = "[WARNING] TLS certificate not replaced, the one in use stays: "


def issue(pki, directory, name, days=90, key=None):
    """A certificate for localhost from the test CA, valid for `days`, with a
    new key or the existing `key`; returns the paths of both."""
    cert = os.path.join(directory, name + ".pem")
    key = key or os.path.join(directory, name + ".key")
    run = lambda *args: subprocess.run(args, check=True, capture_output=True)
    csr = os.path.join(directory, name + ".csr")
    if os.path.exists(key):
        run("openssl", "req", "-new", "-key", key, "-subj", "/CN=localhost", "-out", csr)
    else:
        run("openssl", "req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=localhost", "-keyout", key, "-out", csr)
    ext = os.path.join(directory, name + ".ext")
    with open(ext, "w") as f:
        f.write("subjectAltName=DNS:localhost\nextendedKeyUsage=serverAuth\n")
    run("openssl", "x509", "-req", "-in", csr, "-CA", pki.ca_cert, "-CAkey", pki.ca_key, "-CAcreateserial",
        "-days", str(days), "-extfile", ext, "-out", cert)
    return cert, key


def install(source, target):
    """Replaces `target` as a deployment does: written beside it, then renamed over it."""
    shutil.copyfile(source, target + ".new")
    os.replace(target + ".new", target)


def fingerprint_of_file(path):
    with open(path) as f:
        return hashlib.sha256(ssl.PEM_cert_to_DER_cert(f.read())).hexdigest()


def fingerprint_of(conn):
    return hashlib.sha256(conn.sock.getpeercert(binary_form=True)).hexdigest()


def new_connection_fingerprint(program):
    conn = program.connection(timeout=10)
    try:
        conn.request("GET", "/ping")
        assert conn.getresponse().read() == b"1.26"
        return fingerprint_of(conn)
    finally:
        conn.close()


@pytest.fixture
def tls_dir(tmp_path, pki):
    """A folder with the pair in use, as the program's settings name it."""
    directory = tmp_path / "tls"
    directory.mkdir()
    shutil.copyfile(pki.cert, directory / "server.pem")
    shutil.copyfile(pki.key, directory / "server.key")
    return str(directory)


def start(halvane, tls_dir, env=None):
    settings = {"HALVANE_TLS_CERT_FILE": os.path.join(tls_dir, "server.pem"),
                "HALVANE_TLS_KEY_FILE": os.path.join(tls_dir, "server.key")}
    settings.update(env or {})
    return halvane(args=["-disable-update-check"], env=settings).listen().start()


def test_replaced_pair_serves_new_connections_while_old_ones_go_on(halvane, pki, tls_dir, tmp_path):
    program = start(halvane, tls_dir)
    old = fingerprint_of_file(os.path.join(tls_dir, "server.pem"))
    held = program.connection()
    held.request("GET", "/ping")
    assert held.getresponse().read() == b"1.26"
    assert fingerprint_of(held) == old

    # A new pair: the key first, then the certificate, as the README advises.
    cert, key = issue(pki, str(tmp_path), "renewed")
    install(key, os.path.join(tls_dir, "server.key"))
    install(cert, os.path.join(tls_dir, "server.pem"))
    assert program.wait_for_log(REPLACED), program.log()
    assert new_connection_fingerprint(program) == fingerprint_of_file(cert)

    # The connection made before goes on with the pair it shook hands with.
    held.request("GET", "/ping")
    assert held.getresponse().read() == b"1.26"
    assert fingerprint_of(held) == old
    held.close()

    # A renewal that keeps its key replaces the certificate alone.
    again, _ = issue(pki, str(tmp_path), "again", key=key)
    install(again, os.path.join(tls_dir, "server.pem"))
    assert harness.wait_until(lambda: len([l for l in program.log_lines() if l.startswith(REPLACED)]) == 2,
                              timeout=20), program.log()
    assert new_connection_fingerprint(program) == fingerprint_of_file(again)
    assert not any(l.startswith("[WARNING]") and "TLS" in l for l in program.log_lines()), program.log()


def test_broken_replacement_keeps_the_pair_in_use(halvane, pki, reports, tls_dir, tmp_path):
    program = start(halvane, tls_dir, env={"HALVANE_ERROR_DSN": reports.dsn})
    old = fingerprint_of_file(os.path.join(tls_dir, "server.pem"))
    # A new certificate beside a key that is not its own.
    cert, _ = issue(pki, str(tmp_path), "renewed")
    _, stray = issue(pki, str(tmp_path), "stray")
    install(stray, os.path.join(tls_dir, "server.key"))
    install(cert, os.path.join(tls_dir, "server.pem"))

    warning = program.wait_for_log(NOT_REPLACED)
    assert warning, program.log()
    assert new_connection_fingerprint(program) == old
    # Both files changed at once: one load, one warning, one report.
    time.sleep(2)
    assert [l for l in program.log_lines() if "TLS" in l] == [warning], program.log()
    assert harness.wait_until(lambda: [t for t in reports.texts() if "private key" in t] ==
                              [warning[len(NOT_REPLACED):-1]]), reports.texts()
    assert not any(l.startswith(REPLACED) for l in program.log_lines())


def test_certificate_near_its_end_is_warned_at_start(halvane, pki, reports, tls_dir, tmp_path):
    cert, key = issue(pki, str(tmp_path), "ending", days=10)
    install(cert, os.path.join(tls_dir, "server.pem"))
    install(key, os.path.join(tls_dir, "server.key"))
    program = start(halvane, tls_dir, env={"HALVANE_ERROR_DSN": reports.dsn})

    end = datetime.datetime.fromtimestamp(ssl.cert_time_to_seconds(ssl._ssl._test_decode_cert(cert)["notAfter"]),
                                          datetime.timezone.utc).date()
    left = (end - datetime.datetime.now(datetime.timezone.utc).date()).days
    assert left == 10
    text = f"TLS certificate for localhost expires on {end.isoformat()} (in 10 days)"
    assert program.wait_for_log(f"[WARNING] {text} "), program.log()
    assert [l for l in program.log_lines() if "TLS certificate" in l] == [f"[WARNING] {text} "]
    assert harness.wait_until(lambda: text in reports.texts()), reports.texts()
    assert new_connection_fingerprint(program) == fingerprint_of_file(cert)
