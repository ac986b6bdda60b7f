"""The update check at start-up, run by a copy of the program in its own folder."""
import os
import stat
import time

import pytest

import harness

# The fixtures publisher and program come from there too.
from updates import CHECK, NEW_PROGRAM, offer, program, publisher, read_or_none  # noqa: F401


def start(halvane, program, publisher, reports, args=(), key=True):
    env = {"HALVANE_ERROR_DSN": reports.dsn}
    if key:
        env["HALVANE_UPDATE_KEY_FILE"] = publisher.public
    # Own ports: a program that cannot listen ends, and the update with it.
    return halvane(env=env, args=args, binary=str(program)).listen().start()


def test_signed_update_replaces_the_program_file(halvane, central, publisher, reports, program):
    url = f"https://{central.host}/dl/halvane-1.27"
    # The key in lower case is taken all the same.
    offer(central, {"updatebinary": url}, NEW_PROGRAM, publisher.sign(NEW_PROGRAM))
    h = start(halvane, program, publisher, reports)

    assert harness.wait_until(lambda: read_or_none(program) == NEW_PROGRAM), h.log()
    assert program.stat().st_mode & stat.S_IXUSR
    assert harness.wait_until(lambda: not (program.parent / ".halvane.old").exists())
    assert sorted(os.listdir(program.parent)) == ["halvane"]
    assert central.received(CHECK)[0].path == CHECK + "?version=1.26"
    lines = h.log_lines()
    assert "[INFO] update available. current version 1.26 " in lines
    assert f"[INFO] available update:  {url} " in lines
    assert f"[INFO] {url} " in lines
    assert not [line for line in lines if line.startswith("[WARNING] [UPDATE]")]
    # The running process goes on with its old code.
    assert h.proc.poll() is None


@pytest.mark.parametrize("case, warning", [
    ("bad signature", "the update signature does not match the update key"),
    ("missing signature", "the update signature answered status 404, so the update is not applied"),
    ("missing download", "the download answered status 404, so the update is not applied"),
    ("no key", "no update key is configured, so the update is not applied"),
])
def test_update_that_cannot_be_trusted_is_not_applied(halvane, central, publisher, reports, program,
                                                      case, warning):
    original = program.read_bytes()
    url = offer(central, {"UpdateBinary": f"https://{central.host}/dl/halvane-1.27"},
                download=None if case == "missing download" else NEW_PROGRAM,
                signature={"bad signature": publisher.sign(NEW_PROGRAM + b" "),
                           "no key": publisher.sign(NEW_PROGRAM)}.get(case))
    h = start(halvane, program, publisher, reports, key=case != "no key")

    line = f"[WARNING] [UPDATE]  {warning} "
    assert h.wait_for_log(line), h.log()
    if case == "no key":
        # Nothing that could not be trusted is fetched.
        assert [r.path for r in central.received() if r.path.startswith("/dl/")] == []
        assert f"[INFO] {url} " not in h.log_lines()
    else:
        assert f"[INFO] {url} " in h.log_lines()
    assert harness.wait_until(lambda: warning in reports.texts())
    assert program.read_bytes() == original
    assert sorted(os.listdir(program.parent)) == ["halvane"]


def test_html_check_answer_warns_and_reports_once(halvane, central, publisher, reports, program):
    original = program.read_bytes()
    offer(central, b"<html><body>502 Bad Gateway</body></html>")
    h = start(halvane, program, publisher, reports)

    line = h.wait_for_log("[WARNING] [UPDATE]  ")
    assert line and line.startswith("[WARNING] [UPDATE]  [json.exception.parse_error.101] parse error"), h.log()
    assert harness.wait_until(lambda: reports.events())
    time.sleep(1)
    assert reports.texts() == [line[len("[WARNING] [UPDATE]  "):-1]]
    assert program.read_bytes() == original


@pytest.mark.parametrize("answer", [{}, {"UpdateBinary": ""}])
def test_no_update_available(halvane, central, publisher, reports, program, answer):
    offer(central, answer)
    h = start(halvane, program, publisher, reports)
    assert h.wait_for_log("[INFO] _no_ update available. current version 1.26 "), h.log()
    assert [r.path for r in central.received() if r.path.startswith("/dl/")] == []


@pytest.mark.parametrize("args, checks", [
    (["-disable-update-check"], False),
    (["--disable-update-check=true"], False),
    (["-disable-update-check=false"], True),
])
def test_disable_update_check_sends_no_request(halvane, central, publisher, reports, program, args, checks):
    offer(central, {})
    h = start(halvane, program, publisher, reports, args=args)
    if checks:
        assert h.wait_for_log("_no_ update available"), h.log()
        return
    # The endpoint start-up asks the central services too; the check, when it
    # runs, starts before it.
    assert harness.wait_until(lambda: central.received("/halvane/config/0000.json"))
    time.sleep(1)
    assert central.received(CHECK) == []
    assert "update available" not in h.log()


def test_program_in_a_folder_it_may_not_write_leaves_the_update_to_the_service(halvane, central, publisher, reports,
                                                                                program):
    url = offer(central, {"UpdateBinary": f"https://{central.host}/dl/halvane-1.27"}, NEW_PROGRAM,
                publisher.sign(NEW_PROGRAM))
    original = program.read_bytes()
    program.parent.chmod(0o555)
    try:
        h = start(halvane, program, publisher, reports)
        assert h.wait_for_log("[INFO] the program's folder is not writable for this user: "
                              "the update service applies updates "), h.log()
    finally:
        program.parent.chmod(0o755)
    assert f"[INFO] available update:  {url} " in h.log_lines()
    assert [r.path for r in central.received() if r.path.startswith("/dl/")] == []
    assert not [line for line in h.log_lines() if line.startswith("[WARNING] [UPDATE]")]
    assert program.read_bytes() == original
