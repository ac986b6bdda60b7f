"""The TCP intake under load: many deliveries on parallel connections."""
import collections
import threading

import harness
import local_peers
from test_tcp_intake import TOKEN, form, intake  # noqa: F401  (fixture)


# Generous: under ThreadSanitizer each hand-over to the import takes about a second of CPU.
WAIT = 900


def test_parallel_deliveries_arrive_exactly_once(intake, central):
    h, tcp_port, _ = intake()
    count = 200
    sent = [f"<booking n='{i}'>{'x' * (i * 37 % 2000)}</booking>" for i in range(count)]
    answers = [None] * count
    ready = threading.Barrier(count)

    def send(i):
        ready.wait()
        answers[i] = local_peers.deliver(tcp_port, sent[i].encode(), WAIT)

    threads = [threading.Thread(target=send, args=(i,)) for i in range(count)]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    assert answers == [b""] * count
    assert harness.wait_until(lambda: len(central.received("/ostra/import/")) >= count, timeout=WAIT)
    got = collections.Counter(form(r)["xml"][0] for r in central.received("/ostra/import/"))
    assert got == collections.Counter(sent)
    assert TOKEN not in h.log()
