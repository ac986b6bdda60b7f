import contextlib
import json
import os
import re
import shutil
import subprocess

import pytest

import harness


def test_start_logs_configuration_and_exits_0_on_sigterm(halvane):
    h = halvane(args=["-disable-update-check"]).start()
    line = h.wait_for_log("loaded configuration: ")
    doc = json.loads(line[len("[INFO] loaded configuration: "):])
    assert doc == {"version": "1.26", "tcpPort": 15001, "httpsPort": 14999, "startAmadeusOnDemand": True,
                   "destinationPorts": {"irisPlus": 13000, "shopHolidays": 12251}, "token": "",
                   "crsTransferAgentId": 0, "crsTransferDirectories": None}
    assert line.endswith("} ")
    assert re.search(r"^\d{4}/\d\d/\d\d \d\d:\d\d:\d\d \[INFO\] loaded", h.log(), re.M)
    # Every log line is copied to standard output.
    assert h.stop() == 0
    assert "loaded configuration: " in h.stdout()


def test_bad_option_value_exits_2_with_empty_log(halvane):
    h = halvane(args=["--disable-update-check=maybe"])
    with open(h.log_path, "w") as f:
        f.write("old run\n")
    assert h.run() == 2
    assert h.log() == ""
    assert "Usage of" in h.stderr()
    with open(h.hosts) as f:
        assert f.read() == "127.0.0.1 localhost\n"


def test_unknown_option_exits_2_and_help_exits_0(halvane):
    assert halvane(args=["-verbose"]).run() == 2
    assert halvane(args=["-h"]).run() == 0


def test_log_file_falls_back_to_working_directory_without_home(halvane, tmp_path):
    work = tmp_path / "work"
    work.mkdir()
    h = halvane(args=["-disable-update-check"], cwd=str(work))
    del h.env["HOME"]
    h.env["HOME"] = ""
    h.log_path = str(work / "halvane.log")
    h.start()
    assert h.stop() == 0


def test_bad_settings_file_warns_and_keeps_environment(halvane, tmp_path):
    settings = tmp_path / "settings.json"
    settings.write_text("{not json")
    h = halvane(args=["-disable-update-check"], env={"HALVANE_SETTINGS": str(settings)}).start()
    assert h.wait_for_log("[WARNING] settings file")
    assert h.stop() == 0


def test_headless_run_maps_no_desktop_tray(halvane):
    h = halvane(args=["-disable-update-check"]).start()
    with open(f"/proc/{h.pid}/maps") as f:
        maps = f.read()
    assert "halvane-tray-desktop" not in maps
    assert "libgtk" not in maps
    assert h.stop() == 0


@pytest.mark.parametrize("variable,module", [("DISPLAY", "beside"), ("WAYLAND_DISPLAY", "beside"),
                                             ("DISPLAY", "absent")])
def test_unreachable_display_falls_back_to_headless_tray(halvane, tmp_path, variable, module):
    binary = harness.BINARY
    if module == "absent":
        # The module is looked up beside the executable, so a lone copy has none.
        alone = tmp_path / "alone"
        alone.mkdir()
        binary = str(alone / "halvane")
        try:
            os.link(harness.BINARY, binary)
        except OSError:
            shutil.copy2(harness.BINARY, binary)
    h = halvane(args=["-disable-update-check"], binary=binary,
                env={variable: "halvane-test-no-such-display"}).start()
    # The headless tray turns SIGTERM into the close entry.
    assert h.stop() == 0


@pytest.fixture
def virtual_display():
    """An Xvfb display of its own; its DISPLAY value."""
    if not shutil.which("Xvfb"):
        pytest.skip("Xvfb is not installed")
    read_end, write_end = os.pipe()
    # Xvfb picks a free display number and writes it to the descriptor.
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_end), "-nolisten", "tcp"], pass_fds=(write_end,),
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_end)
    with os.fdopen(read_end) as f:
        number = f.readline().strip()
    yield f":{number}"
    xvfb.terminate()
    xvfb.wait()


def test_desktop_tray_keeps_its_icon_in_a_private_folder(halvane, tmp_path, virtual_display):
    tmp = tmp_path / "tmp"
    tmp.mkdir()
    h = halvane(args=["-disable-update-check"], env={"DISPLAY": virtual_display, "TMPDIR": str(tmp)}).start()
    icons = lambda: list(tmp.glob("halvane-tray-*/halvane.ico"))
    assert harness.wait_until(icons), (os.listdir(tmp), h.stderr())
    folder = icons()[0].parent
    assert folder.stat().st_mode & 0o777 == 0o700
    assert folder.name != f"halvane-tray-{h.pid}"
    assert icons()[0].read_bytes()[:4] == b"\0\0\1\0"
    assert h.stop() == 0
    assert os.listdir(tmp) == []


def test_full_standard_output_never_holds_the_program(halvane):
    e = halvane(args=["-disable-update-check"]).listen()
    read_end, write_end = os.pipe()
    try:
        e.start(stdout=write_end)
        os.close(write_end)
        # Nobody reads the pipe. Every sign-on writes a log line, far more
        # than the pipe holds.
        with contextlib.closing(e.connection()) as conn:
            for _ in range(1500):
                assert e.request("/login?token=t", conn=conn).status == 200
        assert e.request("/ping").status == 200
        assert harness.wait_until(lambda: e.log().count("Logged in as") == 1500)
    finally:
        os.close(read_end)
