"""Client side of bench/light_load.sh: the light load of a workstation against
one server, and the report over all rounds.

    light_load.py measure NAME ROUND PORT PIDS SECONDS IDLE_SECONDS  >> results
    light_load.py report RESULTS SECONDS IDLE_SECONDS

`measure` runs three loads of SECONDS each, then leaves the server alone for
IDLE_SECONDS, and prints one JSON line: first both loads at once (one
keep-alive connection sending GET /ping at 20/s, and 5 new connections per
second, each resuming the TLS session of an earlier one and sending one
request), for the latencies a user meets; then each load alone, for the CPU a
request of each kind costs. PIDS is a comma-separated list of the server's
processes; their CPU comes from /proc/<pid>/task/*/schedstat.
"""
import json
import math
import os
import socket
import ssl
import statistics
import sys
import threading
import time

KEEP_ALIVE_RATE = 20.0
NEW_CONNECTION_RATE = 5.0
# The closing work of the last requests belongs to the load, not to the idle.
SETTLE_SECONDS = 0.5
# A thread that ends while measured counts up to the last poll before its end.
POLL_SECONDS = 0.25
REQUEST = b"GET /ping HTTP/1.1\r\nHost: localhost\r\n\r\n"
REQUEST_AND_CLOSE = b"GET /ping HTTP/1.1\r\nHost: localhost\r\nConnection: close\r\n\r\n"


# --- the server's side, from /proc ---------------------------------------------

def snapshot(pids):
    """Per thread of the processes: ns on CPU, timeslices run, context switches."""
    taken = {}
    for pid in pids:
        for tid in os.listdir(f"/proc/{pid}/task"):
            task = f"/proc/{pid}/task/{tid}"
            try:
                with open(f"{task}/schedstat") as f:
                    on_cpu, _, slices = (int(v) for v in f.read().split())
                with open(f"{task}/status") as f:
                    switches = sum(int(line.split()[1]) for line in f
                                   if line.startswith(("voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:")))
            except FileNotFoundError:
                continue  # the thread ended between the listing and the read
            taken[task] = (on_cpu, slices, switches)
    return taken


class Watch:
    """What the server's threads spend from its start to finish(): the sum
    over every thread seen, a thread born meanwhile counting from zero."""

    def __init__(self, pids):
        self.pids = pids
        self.start = snapshot(pids)
        self.seen = dict(self.start)
        self.stop = threading.Event()
        self.poller = threading.Thread(target=self.poll)
        self.poller.start()

    def poll(self):
        while not self.stop.wait(POLL_SECONDS):
            self.seen.update(snapshot(self.pids))

    def finish(self):
        """Returns [ns on CPU, timeslices, context switches] and how many threads ended."""
        self.stop.set()
        self.poller.join()
        now = snapshot(self.pids)
        ended = len(self.seen.keys() - now.keys())
        self.seen.update(now)
        total = [0, 0, 0]
        for task, last in self.seen.items():
            first = self.start.get(task, (0, 0, 0))
            for i in range(3):
                total[i] += last[i] - first[i]
        return total, ended


# --- the client's side ----------------------------------------------------------

def tls_context():
    tls = ssl.SSLContext(ssl.PROTOCOL_TLS_CLIENT)
    tls.check_hostname = False
    tls.verify_mode = ssl.CERT_NONE
    return tls


def read_answer(s):
    """Reads one answer to /ping; fails unless it is a 200 with a Content-Length."""
    data = b""
    while b"\r\n\r\n" not in data:
        chunk = s.recv(4096)
        if not chunk:
            raise ConnectionError("closed before the end of the headers")
        data += chunk
    head, body = data.split(b"\r\n\r\n", 1)
    lines = head.decode("latin-1").split("\r\n")
    if lines[0].split()[1:2] != ["200"]:
        raise ConnectionError(f"answer {lines[0]!r}")
    length = next((int(l.split(":", 1)[1]) for l in lines[1:] if l.lower().startswith("content-length:")), None)
    if length is None:
        raise ConnectionError("answer without Content-Length")
    while len(body) < length:
        chunk = s.recv(4096)
        if not chunk:
            raise ConnectionError("closed before the end of the body")
        body += chunk


def paced(rate, seconds, send):
    """Calls send() at `rate` per second on a fixed schedule for `seconds`;
    a late call does not move the ones after it."""
    start = time.monotonic()
    for i in range(int(rate * seconds)):
        delay = start + i / rate - time.monotonic()
        if delay > 0:
            time.sleep(delay)
        send()


class KeepAlive:
    """One connection, opened here; latency from the send to the end of the answer."""

    def __init__(self, tls, port):
        self.sock = tls.wrap_socket(socket.create_connection(("127.0.0.1", port), timeout=10),
                                    server_hostname="localhost")
        self.latencies = []

    def send(self):
        t0 = time.perf_counter()
        self.sock.sendall(REQUEST)
        read_answer(self.sock)
        self.latencies.append(time.perf_counter() - t0)


class NewConnections:
    """A connection per request, each resuming the session the one before
    brought; latency from the connect to the end of the answer."""

    def __init__(self, tls, port, session=None):
        self.tls, self.port, self.session = tls, port, session
        self.latencies = []
        self.resumed = 0

    def send(self):
        t0 = time.perf_counter()
        raw = socket.create_connection(("127.0.0.1", self.port), timeout=10)
        with self.tls.wrap_socket(raw, server_hostname="localhost", session=self.session) as s:
            s.sendall(REQUEST_AND_CLOSE)
            read_answer(s)
            self.latencies.append(time.perf_counter() - t0)
            self.resumed += s.session_reused
            # A TLS 1.3 session is good for one resumption; the answer has
            # brought the next one.
            self.session = s.session


def run(loads, seconds):
    """Runs each (rate, send) at once for `seconds`; raises the first failure."""
    failures = []

    def drive(rate, send):
        try:
            paced(rate, seconds, send)
        except OSError as e:
            failures.append(e)

    threads = [threading.Thread(target=drive, args=load) for load in loads]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    if failures:
        raise failures[0]


def percentile(samples, p):
    ordered = sorted(samples)
    return ordered[max(0, math.ceil(p / 100 * len(ordered)) - 1)]


def measured(pids, seconds, loads):
    """Runs the (rate, load) pairs at once; returns the server's ns on CPU and
    timeslices, the closing of the keep-alive connection included, and the
    threads ended."""
    watch = Watch(pids)
    run([(rate, load.send) for rate, load in loads], seconds)
    for _, load in loads:
        if isinstance(load, KeepAlive):
            load.sock.close()
    time.sleep(SETTLE_SECONDS)
    (on_cpu, slices, _), ended = watch.finish()
    return on_cpu, slices, ended


def measure(port, pids, seconds, idle_seconds):
    tls = tls_context()
    # The first full handshake, outside the counts, brings the first session.
    warm = NewConnections(tls, port)
    warm.send()

    both_keep, both_new = KeepAlive(tls, port), NewConnections(tls, port, warm.session)
    both_ns, _, ended_both = measured(pids, seconds, [(KEEP_ALIVE_RATE, both_keep), (NEW_CONNECTION_RATE, both_new)])
    keep = KeepAlive(tls, port)
    keep_ns, keep_slices, ended_keep = measured(pids, seconds, [(KEEP_ALIVE_RATE, keep)])
    new = NewConnections(tls, port, both_new.session)
    new_ns, new_slices, ended_new = measured(pids, seconds, [(NEW_CONNECTION_RATE, new)])

    watch = Watch(pids)
    time.sleep(idle_seconds)
    (idle_ns, idle_slices, idle_switches), ended_idle = watch.finish()

    ms = 1e3
    return {
        "keep_p50_ms": statistics.median(both_keep.latencies) * ms,
        "keep_p99_ms": percentile(both_keep.latencies, 99) * ms,
        "new_p50_ms": statistics.median(both_new.latencies) * ms,
        "new_p99_ms": percentile(both_new.latencies, 99) * ms,
        "both_cpu_us": both_ns / 1e3 / (len(both_keep.latencies) + len(both_new.latencies)),
        "keep_cpu_us": keep_ns / 1e3 / len(keep.latencies),
        "new_cpu_us": new_ns / 1e3 / len(new.latencies),
        "keep_slices": keep_slices / len(keep.latencies),
        "new_slices": new_slices / len(new.latencies),
        "idle_cpu_ms_per_s": idle_ns / 1e6 / idle_seconds,
        "idle_slices_per_s": idle_slices / idle_seconds,
        "idle_switches_per_s": idle_switches / idle_seconds,
        "resumed": (both_new.resumed + new.resumed) / (len(both_new.latencies) + len(new.latencies)),
        "threads_ended": ended_both + ended_keep + ended_new + ended_idle,
    }


# --- the report -----------------------------------------------------------------

# A heading, or (key, label, format, target): the target "ratio" asks for a
# ratio of at most 1; a number asks for the program's own figure to be at most
# that number.
ROWS = [
    "both loads at once",
    ("keep_p50_ms", "keep-alive p50 latency (ms)", "{:.2f}", None),
    ("keep_p99_ms", "keep-alive p99 latency (ms)", "{:.2f}", "ratio"),
    ("new_p50_ms", "new connection p50 latency (ms)", "{:.2f}", None),
    ("new_p99_ms", "new connection p99 latency (ms)", "{:.2f}", "ratio"),
    ("both_cpu_us", "CPU per request (us)", "{:.1f}", None),
    "each load alone",
    ("keep_cpu_us", "keep-alive CPU per request (us)", "{:.1f}", "ratio"),
    ("new_cpu_us", "new connection CPU per request (us)", "{:.1f}", "ratio"),
    ("keep_slices", "keep-alive timeslices per request", "{:.2f}", None),
    ("new_slices", "new connection timeslices per request", "{:.2f}", None),
    "idle: no client, right after the loads",
    ("idle_cpu_ms_per_s", "CPU (ms per s)", "{:.3f}", None),
    ("idle_slices_per_s", "wake-ups per s (timeslices)", "{:.2f}", 1.0),
    ("idle_switches_per_s", "wake-ups per s (context switches)", "{:.2f}", 1.0),
]


def report(path, seconds, idle_seconds):
    by_round = {}
    with open(path) as f:
        for line in f:
            record = json.loads(line)
            by_round.setdefault(record["round"], {})[record["name"]] = record
    paired = [r for r in by_round.values() if "halvane" in r and "nginx" in r]
    if not paired:
        sys.exit("no round measured both servers")

    print(f"median of {len(paired)} rounds; each load {seconds:g} s: one keep-alive connection sending "
          f"GET /ping at {KEEP_ALIVE_RATE:g}/s, {NEW_CONNECTION_RATE:g} new connections/s resuming a TLS "
          f"session (one request each); then {idle_seconds:g} s without a client")
    print("ratio: median of the rounds' own ratios (halvane / nginx)")
    print(f"{'':40} {'halvane':>9} {'nginx':>9} {'ratio':>7}   target")
    for row in ROWS:
        if isinstance(row, str):
            print(row)
            continue
        key, label, fmt, target = row
        ours = statistics.median(r["halvane"][key] for r in paired)
        theirs = statistics.median(r["nginx"][key] for r in paired)
        ratios = [r["halvane"][key] / r["nginx"][key] for r in paired if r["nginx"][key] > 0]
        ratio = statistics.median(ratios) if len(ratios) == len(paired) else None
        ratio_text = f"{ratio:7.2f}" if ratio is not None else f"{'-':>7}"
        if target == "ratio":
            goal = f"<= nginx: {'met' if ratio is not None and ratio <= 1.0 else 'missed'}"
        elif target is not None:
            goal = f"<= {target:g}: {'met' if ours <= target else 'missed'}"
        else:
            goal = ""
        print(f"  {label:38} {fmt.format(ours):>9} {fmt.format(theirs):>9} {ratio_text}   {goal}")
    for name in ("halvane", "nginx"):
        resumed = statistics.median(r[name]["resumed"] for r in paired)
        print(f"sessions resumed by {name}: {resumed:.0%} of new connections")
        ended = sum(r[name]["threads_ended"] for r in paired)
        if ended:
            print(f"{name}: {ended} threads ended while measured, each counted up to {POLL_SECONDS:g} s before its end")


def main(argv):
    if len(argv) == 8 and argv[1] == "measure":
        name, round_, port, pids, seconds, idle = argv[2:]
        record = measure(int(port), pids.split(","), float(seconds), float(idle))
        print(json.dumps({"name": name, "round": int(round_), **record}), flush=True)
    elif len(argv) == 5 and argv[1] == "report":
        report(argv[2], float(argv[3]), float(argv[4]))
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main(sys.argv)
