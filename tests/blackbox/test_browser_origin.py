import json
import os

import pytest

import harness
from devtools import CHROMIUM, chromium, trust_flag

PAGE = """<!doctype html><html><body><script>
const base = "https://localhost:%d";
async function get(path) {
  try {
    const r = await fetch(base + path);
    return r.status + ":" + await r.text();
  } catch (e) {
    return "blocked";
  }
}
(async () => {
  const results = {ping: await get("/ping"), config: await get("/config"), login: await get("/login?token=%s")};
  await fetch("/result", {method: "POST", body: JSON.stringify(results)});
})();
</script></body></html>"""


def open_page(url, pki, profile, peer):
    """Runs the page in headless Chromium until it posts its results to `peer`."""
    with chromium(url, profile, [trust_flag(pki.cert)]):
        assert harness.wait_until(lambda: peer.received("/result"), timeout=90), "the page posted no results"
        return json.loads(peer.received("/result")[0].body)


@pytest.mark.skipif(not os.path.exists(CHROMIUM), reason="chromium is not installed")
def test_page_of_allowed_origin_reads_endpoints_and_foreign_page_gets_nothing(halvane, pki, central, tmp_path):
    e = halvane(args=["-disable-update-check"]).listen().start()
    result_route = lambda rec: (200, {}, b"")
    # The central service host is an allowed origin by default.
    central.routes["/page.html"] = lambda rec: (200, {"Content-Type": "text/html"}, PAGE % (e.https_port, "from-page"))
    central.routes["/result"] = result_route
    allowed = open_page(f"https://127.0.0.1:{central.port}/page.html", pki, tmp_path / "profile1", central)
    assert allowed["ping"] == "200:1.26"
    assert allowed["login"] == "200:"
    config = json.loads(allowed["config"][len("200:"):])
    assert config["httpsPort"] == e.https_port

    foreign = harness.FakePeer(pki=pki)
    try:
        foreign.routes["/page.html"] = lambda rec: (200, {"Content-Type": "text/html"}, PAGE % (e.https_port, "evil"))
        foreign.routes["/result"] = result_route
        refused = open_page(f"https://127.0.0.1:{foreign.port}/page.html", pki, tmp_path / "profile2", foreign)
    finally:
        foreign.close()
    assert refused == {"ping": "blocked", "config": "blocked", "login": "blocked"}
    assert e.config()["token"] == "from-page"
