"""Program starters through "/start-app" and the version query "/bistro/version",
with a fake sign-on service, fake programs that record their arguments, and a
fake default handler ("xdg-open") first on PATH."""
import hashlib
import json
import os
import pathlib
import subprocess
import threading
import urllib.parse

import pytest

import harness

FORM = {"Content-Type": "application/x-www-form-urlencoded"}
PAGE = b"<html><body>Anwendung gestartet</body></html>"
SABRE_KEY = "0123456789abcdef0123456789abcdef"


def fake_program(path, exit_code=0, extra=""):
    """A shell script that appends one line per call to `path`.calls, each
    argument as [arg], runs `extra` and exits with `exit_code`."""
    with open(path, "w") as f:
        f.write("#!/bin/sh\nline=''\nfor a in \"$@\"; do line=\"$line[$a]\"; done\n"
                f"printf '%s\\n' \"$line\" >> '{path}.calls'\n{extra}\nexit {exit_code}\n")
    os.chmod(path, 0o755)
    return path


def calls(path):
    try:
        with open(path + ".calls") as f:
            return f.read().splitlines()
    except FileNotFoundError:
        return []


def wait_for_calls(path, count=1):
    return harness.wait_until(lambda: len(calls(path)) >= count and calls(path), timeout=15) or []


def sign_on_path(identifier, token):
    return "/webstart/v1/sso/%s/%s" % (identifier, urllib.parse.quote(token, safe=""))


def json_answer(doc, status=200):
    return lambda rec: (status, {"Content-Type": "application/json"}, json.dumps(doc))


class Starters:
    """A program whose starters find fakes: bin (first on PATH, with
    xdg-open), HOMEDRIVE, PROGRAMFILES, browser and Galileo settings."""

    def __init__(self, halvane, central, tmp_path, env=None):
        self.central = central
        self.root = str(tmp_path)
        self.bin = os.path.join(self.root, "bin")
        self.drive = os.path.join(self.root, "drive")
        self.program_files = os.path.join(self.root, "Program Files")
        for d in (self.bin, self.drive, self.program_files):
            os.makedirs(d, exist_ok=True)
        self.xdg_open = fake_program(os.path.join(self.bin, "xdg-open"))
        self.browser = os.path.join(self.bin, "browser")
        self.viewpoint = os.path.join(self.bin, "viewpoint")
        base = {
            "PATH": self.bin + ":" + os.environ.get("PATH", "/usr/bin:/bin"),
            "HOMEDRIVE": self.drive,
            "PROGRAMFILES": self.program_files,
            "HALVANE_BROWSER": self.browser,
            "HALVANE_GALILEO_PROGRAM": self.viewpoint,
            "HALVANE_WEBSITE_HOST": "www.halvane.test",
        }
        base.update(env or {})
        self.h = halvane(args=["-disable-update-check"], env=base).listen().start()

    def start_app(self, query="", body=None, method=None):
        method = method or ("POST" if body is not None else "GET")
        return self.h.request("/start-app" + query, method, FORM if body is not None else None, body)

    def start(self, identifier, token):
        return self.start_app(body=urllib.parse.urlencode({"identifier": identifier, "token": token}))

    def sign_on(self, identifier, token, route):
        self.central.routes[sign_on_path(identifier, token)] = route

    def sign_on_requests(self):
        return [r for r in self.central.received() if r.path.startswith("/webstart/")]

    def log(self):
        return self.h.log()


@pytest.fixture
def starters(halvane, central, tmp_path):
    return lambda env=None: Starters(halvane, central, tmp_path, env)


# ---------------------------------------------------------------- /start-app


def test_start_app_without_identifier_or_token_is_401(starters):
    s = starters()
    cases = [
        ("GET", "?identifier=cosmo", None),
        ("GET", "?token=t", None),
        ("POST", "", "identifier=cosmo"),
        ("POST", "", "token=t"),
        ("PUT", "?Identifier=galileo&Token=t", None),
    ]
    for method, query, body in cases:
        a = s.start_app(query, body, method)
        assert (a.status, a.body) == (401, b""), (method, query, body)
    # A start asked for after them is logged behind whatever they caused.
    assert s.start("marker", "t").status == 200
    assert s.h.wait_for_log("[INFO] [APP STARTER] incoming request: marker ")
    assert [l for l in s.h.log_lines() if "[APP STARTER]" in l] == ["[INFO] [APP STARTER] incoming request: marker "]
    assert s.sign_on_requests() == []


def test_page_comes_back_at_once_while_the_sign_on_answer_is_held(starters):
    s = starters()
    os.makedirs(os.path.join(s.drive, "QTA Cosmo"))
    release = threading.Event()

    def held(rec):
        release.wait(30)
        return 200, {}, json.dumps({"username": "u", "password": "p", "expedient": "e"})

    s.sign_on("cosmo", "tok", held)
    try:
        a = s.start("cosmo", "tok")
        assert a.status == 200
        assert a.body == PAGE and len(a.body) == 45
        assert a.header("Content-Type") == "text/html; charset=utf-8"
        # The answer came while the sign-on request was still unanswered.
        assert harness.wait_until(s.sign_on_requests)
        assert not release.is_set()
    finally:
        release.set()
    # The held start goes on once the answer arrives: no marker, so the installation page.
    assert wait_for_calls(s.xdg_open) == ["[https://%s/cdn/installer/cosmo/installation.html]" % s.central.host]
    lines = s.h.log_lines()
    assert "[INFO] [APP STARTER] incoming request: cosmo " in lines
    assert "[INFO] [COSMO] installation required " in lines


def test_unknown_and_wrongly_cased_identifiers_start_nothing(starters):
    s = starters()
    fake_program(s.browser)
    fake_program(s.viewpoint)
    for identifier in ("Cosmo", "AMADEUS", "sabre_red", ""):
        a = s.start(identifier, "tok")
        assert (a.status, a.body) == (200, PAGE), identifier
    assert harness.wait_until(lambda: len([line for line in s.h.log_lines() if "APP STARTER" in line]) >= 4)
    assert [line for line in s.h.log_lines() if "APP STARTER" in line] == [
        "[INFO] [APP STARTER] incoming request: Cosmo ",
        "[INFO] [APP STARTER] incoming request: AMADEUS ",
        "[INFO] [APP STARTER] incoming request: sabre_red ",
        "[INFO] [APP STARTER] incoming request:  ",
    ]
    assert s.sign_on_requests() == []
    assert calls(s.xdg_open) == [] and calls(s.browser) == [] and calls(s.viewpoint) == []
    log = s.log()
    assert "[WARNING]" not in log[log.index("[APP STARTER]"):]


# ---------------------------------------------------------------- Cosmo


def test_cosmo_signs_on_and_runs_the_starter_with_whole_arguments(starters):
    s = starters()
    folder = os.path.join(s.drive, "QTA Cosmo")
    os.makedirs(folder)
    open(os.path.join(folder, "qta.cosmo.1"), "w").close()
    starter = fake_program(os.path.join(folder, "TFOstarter.exe"))
    token = "a/b?c d"
    # Keys in other cases; no expedient.
    s.sign_on("cosmo", token, json_answer({"USERNAME": "max", "Password": "geheim mit blank", "other": 1}, 403))
    assert s.start("cosmo", token).status == 200
    assert wait_for_calls(starter) == ["[username=max][passwort=geheim mit blank][expedient=]"]
    # The token stayed one path segment: no extra segment, no query.
    assert [r.path for r in s.sign_on_requests()] == ["/webstart/v1/sso/cosmo/a%2Fb%3Fc%20d"]
    assert s.sign_on_requests()[0].method == "GET"
    log = s.log()
    assert "geheim" not in log and "a/b?c" not in log
    assert calls(s.xdg_open) == []


def test_cosmo_with_a_failed_sign_on_looks_at_nothing(starters):
    s = starters()
    s.sign_on("cosmo", "tok", lambda rec: (404, {"Content-Type": "text/html"}, "<html>not found</html>"))
    assert s.start("cosmo", "tok").status == 200
    line = s.h.wait_for_log("[COSMO] invalid token")
    assert line.startswith("[WARNING] [COSMO] invalid token ") and "parse error" in line
    # The warning is the start's last step.
    assert calls(s.xdg_open) == []


# ---------------------------------------------------------------- Bistro Portal


def test_bistro_opens_the_start_address_and_logs_it_without_the_hash(starters):
    s = starters()
    s.sign_on("bistro", "tok", json_answer({"agency": "A1", "hash": "x9secret"}))
    assert s.start("bistro", "tok").status == 200
    assert wait_for_calls(s.xdg_open) == ["[bistroportal://webstart|A1|x9secret]"]
    assert s.h.wait_for_log("bistroportal://")
    assert "[INFO] bistroportal://webstart|A1| " in s.h.log_lines()
    assert "x9secret" not in s.log()


def make_pe(path, file_version):
    """A 32-bit PE image with a version resource, built with the mingw-w64 tools."""
    rc = path + ".rc"
    with open(rc, "w") as f:
        f.write("1 VERSIONINFO\nFILEVERSION %s\nPRODUCTVERSION 9,9,9,9\nBEGIN\nEND\n" % file_version)
    subprocess.run(["x86_64-w64-mingw32-windres", "--preprocessor=cpp", "-F", "pe-i386", "-O", "coff",
                    rc, "-o", path + ".o"], check=True, capture_output=True)
    subprocess.run(["i686-w64-mingw32-ld", "--entry=0", "-nostdlib", path + ".o", "-o", path],
                   check=True, capture_output=True)


def test_bistro_version_answers_the_file_version_or_a_structured_error(starters):
    s = starters()
    error = b"[BPortal Version] GetFileVersionInfoSize failed"
    first = s.h.request("/bistro/version")
    second = s.h.request("/bistro/version", "POST")
    for a in (first, second):
        assert a.status == 200
        assert a.body.startswith(error + b"\0")
        identifier = a.body[len(error):]
        assert len(identifier) == 18 and identifier[-1:] == b"\0"
        assert all(1 <= c < 32 for c in identifier[1:-1]), identifier
        assert a.header("Content-Type") == "application/octet-stream"
    assert first.body != second.body

    os.makedirs(os.path.join(s.program_files, "BistroPortal"))
    make_pe(os.path.join(s.program_files, "BistroPortal", "BPortal.exe"), "4,1,0,12")
    a = s.h.request("/bistro/version")
    assert (a.status, a.body) == (200, b'{"version":"4.1.0.12"}')
    assert a.header("Content-Type") == "text/plain; charset=utf-8"
    assert "BPortal" not in s.log()


# ---------------------------------------------------------------- Sabre Red


class SabreHosts:
    """The other party's token service and installer host, in plain HTTP."""

    def __init__(self, starter_script, checksum=None, token=b"ws-token-123"):
        self.starter = starter_script.encode()
        self.checksum = checksum if checksum is not None else hashlib.md5(self.starter).hexdigest()
        self.token = token
        self.tokens = harness.FakePeer(routes={
            "/%s/sabre-red/generate-token/terminalId/T1" % SABRE_KEY: lambda rec: (200, {}, self.token)})
        self.installer = harness.FakePeer(routes={
            "/sabre/md5.php": lambda rec: (200, {}, self.checksum),
            "/sabre/SabreRedStarter.exe": lambda rec: (200, {}, self.starter),
        })
        self.env = {
            "HALVANE_SABRE_TOKEN_URL": "http://%s" % self.tokens.host,
            "HALVANE_SABRE_INSTALLER_URL": "http://%s" % self.installer.host,
            "HALVANE_SABRE_ACCESS_KEY": SABRE_KEY,
        }

    def downloads(self):
        return len(self.installer.received("/sabre/SabreRedStarter.exe"))

    def close(self):
        self.tokens.close()
        self.installer.close()


@pytest.fixture
def sabre_hosts():
    made = []

    def make(*args, **kwargs):
        made.append(SabreHosts(*args, **kwargs))
        return made[-1]

    yield make
    for hosts in made:
        hosts.close()


def starter_script(record):
    return "#!/bin/sh\nline=''\nfor a in \"$@\"; do line=\"$line[$a]\"; done\nprintf '%%s\\n' \"$line\" >> '%s'\n" % record


def recorded_calls(record):
    """Waits for the starter's first complete line: the shell creates the file before it writes."""
    calls = pathlib.Path(record)
    assert harness.wait_until(lambda: calls.exists() and calls.read_text().endswith("\n"), timeout=15)
    return calls.read_text()


def test_sabre_red_first_start_creates_downloads_checks_and_runs(starters, sabre_hosts, tmp_path):
    record = str(tmp_path / "starter.calls")
    hosts = sabre_hosts(starter_script(record))
    s = starters(hosts.env)
    s.sign_on("sabre-red", "tok", json_answer({"terminal": "T1", "username": "agent", "pcc": "X1Y"}))
    workspace = os.path.join(s.h.home, "Halvane")
    starter = os.path.join(workspace, "SabreRedStarter.exe")
    assert not os.path.exists(workspace)

    assert s.start("sabre-red", "tok").status == 200
    assert recorded_calls(record) == "[ws-token-123][]\n"
    assert hosts.downloads() == 1
    with open(starter, "rb") as f:
        assert f.read() == hosts.starter
    assert os.listdir(workspace) == ["SabreRedStarter.exe"]
    lines = s.h.log_lines()
    expected = [
        "[INFO] [SABRE RED] workspace does not exist. try to create ",
        "[WARNING] [SABRED RED] installer validation failed: open %s: No such file or directory " % starter,
        "[INFO] [SABRE RED] Downloading http://%s/sabre/SabreRedStarter.exe to %s " % (hosts.installer.host, starter),
        "[INFO] [SABRE RED] execute: %s " % starter,
    ]
    assert [line for line in lines if "SABRE" in line] == expected
    assert "ws-token-123" not in s.log()

    # With the user's profile program the second argument is " i"; the valid starter is not fetched again.
    profile = os.path.join(workspace, "Profiles", "X1Y_agent")
    os.makedirs(profile)
    open(os.path.join(profile, "mysabre.exe"), "w").close()
    assert s.start("sabre-red", "tok").status == 200
    assert harness.wait_until(lambda: open(record).read().count("\n") == 2, timeout=15)
    with open(record) as f:
        assert f.read().splitlines()[1] == "[ws-token-123][ i]"
    assert hosts.downloads() == 1


def test_sabre_red_checksum_with_a_line_break_never_runs_the_download(starters, sabre_hosts, tmp_path):
    record = str(tmp_path / "starter.calls")
    script = starter_script(record)
    hosts = sabre_hosts(script, checksum=hashlib.md5(script.encode()).hexdigest() + "\n")
    s = starters(hosts.env)
    s.sign_on("sabre-red", "tok", json_answer({"terminal": "T1", "username": "agent", "pcc": "X1Y"}))
    for attempt in (1, 2):
        assert s.start("sabre-red", "tok").status == 200
        assert harness.wait_until(lambda: s.log().count("downloaded installer file rejected") == attempt)
    assert hosts.downloads() == 2
    assert not os.path.exists(record)
    workspace = os.path.join(s.h.home, "Halvane")
    assert os.listdir(workspace) == []
    rejected = [line for line in s.h.log_lines() if "rejected" in line][0]
    assert rejected.startswith("[WARNING] [SABRE RED] downloaded installer file rejected: MD5 digest ")
    assert "differs from the published checksum" in rejected and "\\n" in rejected


def test_sabre_red_without_token_service_runs_with_an_empty_token(starters, sabre_hosts, tmp_path):
    record = str(tmp_path / "starter.calls")
    hosts = sabre_hosts(starter_script(record))
    env = dict(hosts.env, HALVANE_SABRE_TOKEN_URL="http://127.0.0.1:%d" % harness.free_port())
    s = starters(env)
    s.sign_on("sabre-red", "tok", json_answer({"terminal": "T1"}))
    assert s.start("sabre-red", "tok").status == 200
    assert recorded_calls(record) == "[][]\n"
    assert s.h.wait_for_log("[WARNING] [SABRE RED] unable to get token: ")


# ---------------------------------------------------------------- Amadeus and Galileo


def test_amadeus_runs_the_browser_with_only_the_bridge_address(starters):
    s = starters()
    fake_program(s.browser)
    assert s.start("amadeus", "").status == 200
    port = s.h.https_port
    assert wait_for_calls(s.browser) == ["[https://localhost:%d/amadeus-bridge?port=%d&open=true]" % (port, port)]
    assert s.sign_on_requests() == []
    assert s.h.wait_for_log("[INFO] starting local amadeus bridge.. https://localhost:%d/" % port)


def test_amadeus_with_a_missing_browser_still_answers_at_once(starters):
    s = starters()  # no browser program written
    a = s.start("amadeus", "x")
    assert (a.status, a.body) == (200, PAGE)
    line = s.h.wait_for_log("[AMADEUS] Unable to start local Amadeus bridge")
    assert line == "[WARNING] [AMADEUS] Unable to start local Amadeus bridge cannot start %s: " \
                   "No such file or directory " % s.browser


def test_galileo_missing_opens_the_installation_page_and_exit_status_is_logged(starters):
    s = starters()
    assert s.start("galileo", "").status == 200
    assert wait_for_calls(s.xdg_open) == ["[http://www.halvane.test/galileo_installation]"]
    assert s.h.wait_for_log("[INFO] [GALILEO] installation required ")

    fake_program(s.viewpoint, exit_code=1)
    assert s.start("galileo", "").status == 200
    assert wait_for_calls(s.viewpoint) == [""]
    assert s.h.wait_for_log("[WARNING] [GALILEO] unable to execute exit status 1 ")
    assert len(calls(s.xdg_open)) == 1
