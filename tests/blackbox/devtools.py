"""Headless Chromium: started for a page that runs by itself, or driven over
its DevTools protocol as a page that a test can click through, read from and
photograph.
"""
import asyncio
import base64
import contextlib
import json
import os
import subprocess
import time
import urllib.request

import websockets

CHROMIUM = "/usr/bin/chromium"
# Nothing of the browser's own runs in the background or reaches out.
HEADLESS = ["--headless", "--no-sandbox", "--disable-gpu", "--disable-quic", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--disable-dev-shm-usage"]


def trust_flag(cert):
    """The flag that makes Chromium accept `cert` (by its public key) without a trusted CA."""
    pub = subprocess.run(["openssl", "x509", "-in", cert, "-pubkey", "-noout"], capture_output=True,
                         check=True).stdout
    der = subprocess.run(["openssl", "pkey", "-pubin", "-outform", "der"], input=pub, capture_output=True,
                         check=True).stdout
    digest = subprocess.run(["openssl", "dgst", "-sha256", "-binary"], input=der, capture_output=True,
                            check=True).stdout
    return "--ignore-certificate-errors-spki-list=" + base64.b64encode(digest).decode()


def launch(url, profile_dir, flags=(), stderr=subprocess.DEVNULL):
    """A headless Chromium showing `url` with a profile of its own; the caller ends it."""
    os.makedirs(profile_dir, exist_ok=True)
    return subprocess.Popen([CHROMIUM, *HEADLESS, f"--user-data-dir={profile_dir}", *flags, url],
                            stdout=subprocess.DEVNULL, stderr=stderr)


@contextlib.contextmanager
def chromium(url, profile_dir, flags=(), stderr=subprocess.DEVNULL):
    """launch() for the length of a with block."""
    browser = launch(url, profile_dir, flags, stderr)
    try:
        yield browser
    finally:
        browser.kill()
        browser.wait()


class Page:
    """One tab of a headless Chromium showing `url`. `flags` are extra
    command-line flags (the certificate ones, for instance)."""

    def __init__(self, url, profile_dir, flags=(), size=(1400, 1000)):
        self.loop = asyncio.new_event_loop()
        self.next_id = 0
        self.browser = launch(url, profile_dir, ["--hide-scrollbars", f"--window-size={size[0]},{size[1]}",
                                                 "--remote-debugging-port=0", *flags])
        try:
            port = self._devtools_port(profile_dir)
            address = self._page_socket(port, url)

            async def connect():
                return await websockets.connect(address, max_size=None)
            self.socket = self.loop.run_until_complete(connect())
        except BaseException:
            self.close()
            raise

    def _devtools_port(self, profile_dir, timeout=60.0):
        path = os.path.join(profile_dir, "DevToolsActivePort")
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            if os.path.exists(path):
                with open(path) as f:
                    first = f.readline().strip()
                if first.isdigit():
                    return int(first)
            if self.browser.poll() is not None:
                raise RuntimeError(f"chromium ended with {self.browser.returncode}")
            time.sleep(0.1)
        raise RuntimeError("chromium opened no DevTools port")

    def _page_socket(self, port, url, timeout=30.0):
        deadline = time.monotonic() + timeout
        while time.monotonic() < deadline:
            with urllib.request.urlopen(f"http://127.0.0.1:{port}/json/list", timeout=10) as answer:
                targets = json.load(answer)
            pages = [t for t in targets if t.get("type") == "page"]
            if pages:
                return pages[0]["webSocketDebuggerUrl"]
            time.sleep(0.1)
        raise RuntimeError(f"chromium shows no page for {url}")

    def send(self, method, **params):
        """One protocol command; returns its result."""
        async def exchange():
            self.next_id += 1
            await self.socket.send(json.dumps({"id": self.next_id, "method": method, "params": params}))
            while True:
                message = json.loads(await self.socket.recv())
                if message.get("id") == self.next_id:
                    return message
        message = self.loop.run_until_complete(asyncio.wait_for(exchange(), 120))
        if "error" in message:
            raise RuntimeError(f"{method}: {message['error']}")
        return message["result"]

    def evaluate(self, expression):
        """The value of a JavaScript expression in the page (promises awaited)."""
        result = self.send("Runtime.evaluate", expression=expression, awaitPromise=True, returnByValue=True)
        if "exceptionDetails" in result:
            raise RuntimeError(f"{expression}: {result['exceptionDetails']}")
        return result["result"].get("value")

    def wait_for(self, expression, timeout=60.0):
        """Waits until the expression is truthy in the page; returns its value."""
        deadline = time.monotonic() + timeout
        while True:
            try:
                value = self.evaluate(expression)
            except RuntimeError:
                value = None
            if value or time.monotonic() > deadline:
                return value
            time.sleep(0.1)

    def screenshot(self, path):
        """A PNG of the whole page, not only the window."""
        metrics = self.send("Page.getLayoutMetrics")["cssContentSize"]
        shot = self.send("Page.captureScreenshot", format="png", captureBeyondViewport=True,
                         clip={"x": 0, "y": 0, "width": metrics["width"], "height": metrics["height"], "scale": 1})
        with open(path, "wb") as f:
            f.write(base64.b64decode(shot["data"]))

    def close(self):
        socket = getattr(self, "socket", None)
        if socket is not None:
            self.loop.run_until_complete(socket.close())
        self.browser.kill()
        self.browser.wait()
        self.loop.close()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()
