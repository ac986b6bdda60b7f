"""The machine's update service: the same check, signature and replacement as
the tray program's, at its start, and never a version older than its own."""
import os
import struct

import pytest

import harness
# The fixtures publisher and program come from there too.
from updates import CHECK, NEW_PROGRAM, offer, program, publisher, read_or_none  # noqa: F401

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(harness.BINARY)), "pe-fixtures")


FIXED_FILE_INFO = struct.pack("<I", 0xFEEF04BD)


def image(version):
    """A PE image whose version resource says `version` (four numbers): the
    Windows program itself, or elsewhere a small fixture, with its file
    version rewritten."""
    windows = harness.BINARY.endswith(".exe")
    with open(harness.BINARY if windows else os.path.join(FIXTURES, "version_1_2_3_4-pe64.exe"), "rb") as f:
        data = bytearray(f.read())
    # The signature follows the block's key; the same four bytes may stand in code before it.
    at = data.index(FIXED_FILE_INFO, data.index("VS_VERSION_INFO".encode("utf-16-le")))
    major, minor, build, revision = version
    data[at + 8:at + 16] = struct.pack("<II", major << 16 | minor, build << 16 | revision)
    return bytes(data)


def start_service(halvane, program, publisher, reports, tmp_path):
    state = tmp_path / "machine"
    h = halvane(env={"HALVANE_ERROR_DSN": reports.dsn, "HALVANE_UPDATE_KEY_FILE": publisher.public,
                     "STATE_DIRECTORY": str(state)},
                args=["--update-service"], binary=str(program))
    # The service writes no user's log: its own is in the machine's folder.
    machine = os.path.join(h.wine_prefix, "drive_c", "ProgramData", "halvane") if h.windows else str(state)
    h.log_path = os.path.join(machine, "halvane-update.log")
    return h.start(wait_for="update service started")


def test_service_applies_a_signed_newer_version(halvane, central, publisher, reports, program, tmp_path):
    newer = image((4, 1, 0, 12))
    url = offer(central, {"UpdateBinary": f"https://{central.host}/dl/halvane-1.27"}, newer, publisher.sign(newer))
    h = start_service(halvane, program, publisher, reports, tmp_path)

    assert harness.wait_until(lambda: read_or_none(program) == newer), h.log()
    assert central.received(CHECK)[0].path == CHECK + "?version=1.26"
    lines = h.log_lines()
    assert "[INFO] update available. current version 1.26 " in lines
    assert f"[INFO] {url} " in lines
    assert not [line for line in lines if line.startswith("[WARNING]")]
    # A service manager's stop ends it at once, not after the day's wait.
    assert h.stop() == 0
    assert "[INFO] update service stopped " in h.log_lines()


@pytest.mark.parametrize("case, offered, warning", [
    ("unsigned", (4, 1, 0, 12), "the update signature answered status 404, so the update is not applied"),
    ("older", (1, 25, 9, 9),
     "the download's version 1.25.9.9 is older than the program's 1.26.0.0, so the update is not applied"),
    ("no version", None, "the download has no readable version ("),
])
def test_service_refuses_what_it_cannot_trust_or_is_older(halvane, central, publisher, reports, program, tmp_path,
                                                          case, offered, warning):
    download = image(offered) if offered else NEW_PROGRAM
    original = program.read_bytes()
    offer(central, {"UpdateBinary": f"https://{central.host}/dl/halvane-1.27"}, download,
          None if case == "unsigned" else publisher.sign(download))
    h = start_service(halvane, program, publisher, reports, tmp_path)

    assert h.wait_for_log("[WARNING] [UPDATE]  " + warning), h.log()
    assert harness.wait_until(lambda: any(warning in text for text in reports.texts()))
    assert program.read_bytes() == original
    assert sorted(os.listdir(program.parent)) == [program.name]
