"""Outgoing exchanges with a central service that holds them: "/handle" to
Ostra, the "/start-app" sign-on and the CRS upload end at the connect limit
(10 s) or when no byte has moved for 30 s, take the path of a failed exchange,
and give back their threads and descriptors."""
from concurrent.futures import ThreadPoolExecutor
import os
import socket
import ssl
import threading
import time

import harness

CONFIG_PATH = "/halvane/config/0000.json"
TOKEN = "sign-on-77"
OSTRA_FAILED = "[WARNING] Error: Unable to connect to local Ostra "
SIGN_ON_FAILED = "[WARNING] [COSMO] invalid token "
UPLOAD_FAILED = "[WARNING] [CRS-TRANSFER UPLOAD] unable to upload file to blackbox: "


class HangingPeer:
    """A central service over HTTPS that holds every exchange but the central
    configuration's (answered 404 so that start-up goes on).

    "mute" accepts and never starts TLS; "silent" reads the request and never
    answers; "head" reads the request and sends an answer's head, no body.
    """

    def __init__(self, pki, mode):
        self.mode = mode
        self.tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        self.tls.load_cert_chain(pki.cert, pki.key)
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(64)
        self.listener.settimeout(0.2)
        self.port = self.listener.getsockname()[1]
        self.host = f"127.0.0.1:{self.port}"
        self.paths = []
        self.held = []
        self.lock = threading.Lock()
        self.closed = False
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while not self.closed:
            try:
                conn, _ = self.listener.accept()
            except (socket.timeout, OSError):
                continue
            with self.lock:
                self.held.append(conn)
            if self.mode != "mute":
                threading.Thread(target=self._serve, args=(conn,), daemon=True).start()

    def _serve(self, conn):
        try:
            conn.settimeout(None)
            stream = self.tls.wrap_socket(conn, server_side=True)
            with self.lock:
                self.held.append(stream)
            head = b""
            while b"\r\n\r\n" not in head:
                chunk = stream.recv(4096)
                if not chunk:
                    return
                head += chunk
            path = head.split(b" ")[1].decode()
            with self.lock:
                self.paths.append(path)
            if path == CONFIG_PATH:
                stream.sendall(b"HTTP/1.1 404 Not Found\r\nContent-Length: 0\r\nConnection: close\r\n\r\n")
            elif self.mode == "head":
                stream.sendall(b"HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\nContent-Length: 100\r\n\r\n")
        except OSError:
            pass

    def received(self):
        with self.lock:
            return list(self.paths)

    def close(self):
        self.closed = True
        self.listener.close()
        with self.lock:
            for conn in self.held:
                conn.close()


def resources(pid):
    """Open descriptors and threads of the process."""
    return len(os.listdir(f"/proc/{pid}/fd")), len(os.listdir(f"/proc/{pid}/task"))


class Run:
    """One program whose central service is a hanging peer."""

    def __init__(self, halvane, pki, mode):
        self.peer = HangingPeer(pki, mode)
        self.h = halvane(args=["-disable-update-check"], env={"HALVANE_CENTRAL_HOST": self.peer.host}).listen()
        self.crs = os.path.join(self.h.root, "crs")
        os.makedirs(self.crs)

    def post(self, path, fields):
        return self.h.request(path, "POST", form=fields)

    def prepare(self):
        # A mute central holds the configuration request too: start-up waits its connect limit.
        assert self.h.wait_for_log(f"[START] https listener {self.h.https_port} ", timeout=60), self.h.log()
        assert self.h.request(f"/login?token={TOKEN}").status == 200
        # The directory watch is set up before the count: it keeps its thread and descriptors.
        assert self.post("/crs-transfer", {"agencyId": "17", "paths": "T:" + self.crs})[0] == 200
        time.sleep(1)
        self.before = resources(self.h.pid)

    def hang(self):
        """Starts the three exchanges at once; returns what each gave and when it ended."""
        started = time.monotonic()
        ended = {}
        with ThreadPoolExecutor(1) as pool:
            handle = pool.submit(self.post, "/handle", {"target": "ostra", "data": "<booking/>"})
            assert self.post("/start-app", {"identifier": "cosmo", "token": TOKEN})[0] == 200
            with open(os.path.join(self.crs, "booking.txt"), "wb") as f:
                f.write(b"booking")
            for line in (SIGN_ON_FAILED, UPLOAD_FAILED):
                assert self.h.wait_for_log(line, timeout=60), (line, self.h.log())
                ended[line] = time.monotonic() - started
            answer = handle.result(timeout=60)
            ended[OSTRA_FAILED] = time.monotonic() - started
        return answer, ended

    def settled(self):
        # No more than before: the blocking pool's workers end 30 s after their last task, and one
        # that was idle before may have ended meanwhile.
        return harness.wait_until(
            lambda: all(now <= then for now, then in zip(resources(self.h.pid), self.before)), timeout=45)


def test_held_exchanges_end_at_their_limit_and_give_back_threads_and_descriptors(halvane, pki):
    # The limit that ends each peer's exchanges, and what the failure says.
    idle = (30, "no byte moved for 30 s")
    limits = {"mute": (10, "timeout"), "silent": idle, "head": idle}
    runs = {mode: Run(halvane, pki, mode) for mode in limits}
    try:
        for run in runs.values():
            run.h.start(wait_for="")
        with ThreadPoolExecutor(len(runs)) as pool:
            list(pool.map(Run.prepare, runs.values()))
            results = dict(zip(runs, pool.map(Run.hang, runs.values())))

        for mode, run in runs.items():
            limit, text = limits[mode]
            answer, ended = results[mode]
            assert answer[0] == 404, (mode, answer)
            for line in (OSTRA_FAILED, SIGN_ON_FAILED, UPLOAD_FAILED):
                # Ended by the limit, not by anything sooner, and not much later.
                assert limit - 1 <= ended[line] <= limit + 10, (mode, line, ended[line])
            for line in (SIGN_ON_FAILED, UPLOAD_FAILED):
                assert text in run.h.wait_for_log(line), (mode, run.h.log())
            if mode != "mute":
                assert {"/ostra/import/", f"/webstart/v1/sso/cosmo/{TOKEN}", "/blackbox/upload"} <= set(
                    run.peer.received()), mode
            assert run.settled(), (mode, run.before, resources(run.h.pid))
            assert os.path.exists(os.path.join(run.crs, "booking.txt"))
    finally:
        for run in runs.values():
            run.peer.close()
