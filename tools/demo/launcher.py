#!/usr/bin/env python3
"""Sets up the demo profile and runs the demo.

The profile folder holds a development CA and a certificate for localhost, the
program's home, application data, hosts file, settings file and ini file, the
stand-in programs it may start, a watched CRS directory, the simulator's
archive and the journal of what the stand-ins received; every setting is in its
settings file (HALVANE_* variables of the calling shell are not passed on). The launcher starts
the central simulator (which also serves the demo page) and the stand-ins of
IRIS.plus, Shopholidays and the FRITZ!Box, waits until each listens, and then
runs the program in the foreground. Ctrl-C ends everything.

usage: launcher.py --binary PATH [--profile DIR] [--central-port N] [--https-port N] [--tcp-port N]
                   [-- PROGRAM ARGS]
A port of 0 takes a free one. scripts/run-demo.sh and the demo page's test use it.
"""
import argparse
import json
import os
import signal
import socket
import subprocess
import sys
import threading
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, HERE)
import standin  # noqa: E402

FRITZBOX_LOGIN = "demo"
FRITZBOX_PASSWORD = "demo-fritzbox"
# The names under which the system starts programs on this platform; each is the harmless demo_program.py.
PROGRAMS = ("browser", "galileo-viewpoint", "xdg-open")


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def ensure_free(port, what):
    """Fails early for a port that another program listens on: the program itself
    would go on without HTTPS and say nothing."""
    with socket.socket() as s:
        s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        try:
            s.bind(("127.0.0.1", port))
        except OSError as e:
            raise RuntimeError(f"the {what} port {port} is in use ({e.strerror}); is another demo running?")


def make_certificates(root):
    """A development CA and a certificate for localhost and 127.0.0.1; kept across runs, so
    a browser that was told to trust the CA goes on trusting the demo."""
    paths = {name: os.path.join(root, name) for name in ("ca.pem", "ca.key", "localhost.pem", "localhost.key")}
    if os.path.exists(paths["localhost.pem"]) and os.path.exists(paths["localhost.key"]):
        return paths
    run = lambda *args: subprocess.run(args, check=True, capture_output=True)
    run("openssl", "req", "-x509", "-newkey", "rsa:2048", "-nodes", "-days", "365", "-subj", "/CN=halvane demo CA",
        "-keyout", paths["ca.key"], "-out", paths["ca.pem"],
        "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign")
    csr, ext = os.path.join(root, "localhost.csr"), os.path.join(root, "localhost.ext")
    run("openssl", "req", "-newkey", "rsa:2048", "-nodes", "-subj", "/CN=localhost",
        "-keyout", paths["localhost.key"], "-out", csr)
    with open(ext, "w") as f:
        f.write("subjectAltName=DNS:localhost,IP:127.0.0.1\nkeyUsage=digitalSignature,keyEncipherment\n"
                "extendedKeyUsage=serverAuth\n")
    run("openssl", "x509", "-req", "-in", csr, "-CA", paths["ca.pem"], "-CAkey", paths["ca.key"], "-CAcreateserial",
        "-days", "365", "-extfile", ext, "-out", paths["localhost.pem"])
    return paths


def link(target, path):
    if os.path.lexists(path):
        os.remove(path)
    os.symlink(target, path)


class Demo:
    """The demo profile under `root`: `start()` starts the simulator and the
    stand-ins, `start_program()` the program, `stop()` ends them all."""

    def __init__(self, root, binary, central_port=14443, https_port=14999, tcp_port=15001):
        self.root = os.path.abspath(root)
        self.binary = os.path.abspath(binary)
        self.central_port = central_port
        self.https_port = https_port or free_port()
        self.tcp_port = tcp_port or free_port()
        self.home = os.path.join(self.root, "home")
        self.log_file = os.path.join(self.home, "halvane.log")
        self.journal = os.path.join(self.root, "journal.jsonl")
        self.crs_directory = os.path.join(self.root, "crs", "out")
        self.peers = []
        self.program = None
        self.ports = {}

    @property
    def page_url(self):
        return f"https://localhost:{self.ports['central']}/demo/"

    # ------------------------------------------------------------ profile

    def prepare(self):
        # The appdata folder stands for a workstation with Bistro Portal installed: its port files have a home.
        bistro = os.path.join("appdata", "TravelTainment", "BistroPortal")
        for sub in ("home", bistro, "programs", "archive", os.path.join("drive", "QTA Cosmo"), "crs"):
            os.makedirs(os.path.join(self.root, sub), exist_ok=True)
        os.makedirs(self.crs_directory, exist_ok=True)
        self.certs = make_certificates(self.root)
        hosts = os.path.join(self.root, "hosts")
        if not os.path.exists(hosts):
            with open(hosts, "w") as f:
                f.write("127.0.0.1 localhost\n")
        # Each run's journal and archive start empty, as the program's log does.
        open(self.journal, "w").close()
        archive = os.path.join(self.root, "archive")
        for name in os.listdir(archive):
            os.remove(os.path.join(archive, name))
        program = os.path.join(HERE, "demo_program.py")
        for name in PROGRAMS:
            link(program, os.path.join(self.root, "programs", name))
        cosmo = os.path.join(self.root, "drive", "QTA Cosmo")
        link(program, os.path.join(cosmo, "TFOstarter.exe"))
        open(os.path.join(cosmo, "qta.cosmo.1"), "a").close()

    def write_settings(self):
        central = f"localhost:{self.ports['central']}"
        settings = {
            "local_host": "localhost",
            "irisplus_host": "localhost",
            "tls_cert_file": self.certs["localhost.pem"],
            "tls_key_file": self.certs["localhost.key"],
            "central_host": central,
            "api_host": central,
            "ca_file": self.certs["ca.pem"],
            "fritzbox_host": "127.0.0.1",
            "browser": os.path.join(self.root, "programs", "browser"),
            "galileo_program": os.path.join(self.root, "programs", "galileo-viewpoint"),
        }
        with open(os.path.join(self.root, "settings.json"), "w") as f:
            json.dump(settings, f, indent=2)
        with open(os.path.join(self.home, "halvane.ini"), "w") as f:
            f.write(f"[ports]\nlistening=1\nhttpsPort={self.https_port}\ntcpPort={self.tcp_port}\n"
                    f"irisPlus={self.ports['irisplus']}\nshopHolidays={self.ports['shopholidays']}\n")

    def write_profile(self):
        profile = {
            "local_host": "localhost", "https_port": self.https_port, "tcp_port": self.tcp_port,
            "log_file": self.log_file, "journal": self.journal, "crs_directory": self.crs_directory,
            "archive": os.path.join(self.root, "archive"), "ca_file": self.certs["ca.pem"],
            "fritzbox": {"login": FRITZBOX_LOGIN, "password": FRITZBOX_PASSWORD,
                         "tr064": self.ports["tr064"], "monitor": self.ports["monitor"]},
        }
        path = os.path.join(self.root, "profile.json")
        with open(path, "w") as f:
            json.dump(profile, f, indent=2)
        return path

    # ------------------------------------------------------------ processes

    def environment(self):
        # The profile's settings file holds every setting; a HALVANE_* variable of the
        # calling shell would override it and point the demo elsewhere.
        env = {name: value for name, value in os.environ.items() if not name.startswith("HALVANE_")}
        env.update({
            "HOME": self.home,
            "APPDATA": os.path.join(self.root, "appdata"),
            "HOSTS_PATH": os.path.join(self.root, "hosts"),
            "HOMEDRIVE": os.path.join(self.root, "drive"),
            "HALVANE_SETTINGS": os.path.join(self.root, "settings.json"),
            "PATH": os.path.join(self.root, "programs") + os.pathsep + env.get("PATH", "/usr/bin:/bin"),
            standin.JOURNAL_VARIABLE: self.journal,
            "PYTHONDONTWRITEBYTECODE": "1",
        })
        return env

    def _start_peer(self, name, args, timeout=30.0):
        """Starts a stand-in and waits for its line with the ports it listens on."""
        log = open(os.path.join(self.root, f"{name}.log"), "wb")
        # Its own session: Ctrl-C reaches the program, and the launcher ends the stand-ins after it.
        proc = subprocess.Popen([sys.executable, os.path.join(HERE, args[0])] + [str(a) for a in args[1:]],
                                stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=log,
                                env=self.environment(), start_new_session=True)
        self.peers.append(proc)
        line = []
        reader = threading.Thread(target=lambda: line.append(proc.stdout.readline()))
        reader.start()
        reader.join(timeout)
        if not line or not line[0]:
            proc.kill()
            with open(log.name, errors="replace") as f:
                raise RuntimeError(f"{name} did not start:\n{f.read()}")
        self.ports.update(json.loads(line[0]))

    def start(self):
        """Prepares the profile and starts the stand-ins and the simulator."""
        if self.central_port:
            ensure_free(self.central_port, "simulator")
        ensure_free(self.https_port, "HTTPS")
        ensure_free(self.tcp_port, "TCP")
        self.prepare()
        try:
            self._start_peer("shopholidays", ["shopholidays_standin.py"])
            self._start_peer("irisplus", ["irisplus_standin.py", self.certs["localhost.pem"],
                                          self.certs["localhost.key"]])
            self._start_peer("fritzbox", ["fritzbox_standin.py", FRITZBOX_LOGIN, FRITZBOX_PASSWORD])
            profile = self.write_profile()
            self._start_peer("central-simulator", ["central_simulator.py", self.central_port,
                                                   self.certs["localhost.pem"], self.certs["localhost.key"], profile])
        except Exception:
            self.stop()
            raise
        self.write_settings()
        return self

    def start_program(self, args=(), stdout=None, stderr=None):
        self.program = subprocess.Popen([self.binary] + list(args), env=self.environment(), cwd=self.root,
                                        stdin=subprocess.DEVNULL, stdout=stdout, stderr=stderr)
        return self.program

    def stop(self):
        if self.program and self.program.poll() is None:
            self.program.send_signal(signal.SIGTERM)
            try:
                self.program.wait(10)
            except subprocess.TimeoutExpired:
                self.program.kill()
                self.program.wait()
        for proc in self.peers:
            if proc.poll() is None:
                proc.terminate()
        for proc in self.peers:
            try:
                proc.wait(5)
            except subprocess.TimeoutExpired:
                proc.kill()
                proc.wait()
            proc.stdout.close()
        self.peers = []


def main():
    parser = argparse.ArgumentParser(description="Runs the program in the demo profile.")
    parser.add_argument("--binary", required=True)
    parser.add_argument("--profile", default=os.path.join(HERE, "..", "..", "demo"))
    parser.add_argument("--central-port", type=int, default=14443)
    parser.add_argument("--https-port", type=int, default=14999)
    parser.add_argument("--tcp-port", type=int, default=15001)
    parser.add_argument("program_args", nargs="*")
    options = parser.parse_args()

    # SIGTERM ends the demo as Ctrl-C does, through the same clean-up.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    demo = Demo(options.profile, options.binary, options.central_port, options.https_port, options.tcp_port)
    try:
        try:
            demo.start()
        except (RuntimeError, OSError, subprocess.CalledProcessError) as e:
            print(f"halvane demo: {e}", file=sys.stderr)
            return 1
        print(f"halvane demo: open {demo.page_url} (CA: {demo.certs['ca.pem']}); "
              f"log in {demo.log_file}; Ctrl-C ends the demo", flush=True)
        demo.start_program(options.program_args)
        demo.program.wait()
    except KeyboardInterrupt:
        # The program got the same Ctrl-C and closes by itself.
        try:
            demo.program and demo.program.wait(10)
        except (subprocess.TimeoutExpired, KeyboardInterrupt):
            pass
    finally:
        demo.stop()
    return demo.program.returncode if demo.program else 1


if __name__ == "__main__":
    sys.exit(main())
