"""Browser-channel helpers: the program on ports of its own, WebSocket pages
(python3-websockets on an event loop thread), and raw pages that finish the
handshake and then stay silent."""
import asyncio
import base64
import os
import socket
import ssl
import threading

import websockets


def start(halvane, env=None, binary=None):
    """The program with ports of its own, serving "/ws"."""
    return halvane(args=["-disable-update-check"], env=env, binary=binary).listen().start()


def broadcast_lines(program):
    return [l for l in program.log_lines() if "by broadcast" in l]


class Page:
    """A WebSocket page; every call waits for its result."""

    def __init__(self, program, **connect_args):
        self.loop = asyncio.new_event_loop()
        self.thread = threading.Thread(target=self.loop.run_forever, daemon=True)
        self.thread.start()
        url = f"wss://localhost:{program.https_port}/ws"

        async def connect():
            return await websockets.connect(url, ssl=program.pki.client_context(), compression=None, max_size=None,
                                            max_queue=None, **connect_args)
        self.ws = self._run(connect())

    def _run(self, coro, timeout=60):
        return asyncio.run_coroutine_threadsafe(coro, self.loop).result(timeout)

    def send(self, text):
        self._run(self.ws.send(text))

    def recv(self, timeout=15):
        """The next frame's text; raises TimeoutError when none comes."""
        return self._run(asyncio.wait_for(self.ws.recv(), timeout), timeout + 5)

    def recv_all(self, count, timeout=30):
        """Messages of the coming frames, split at "\\n", until there are `count`."""
        out = []
        while len(out) < count:
            out.extend(self.recv(timeout).split("\n"))
        return out

    def answer(self, request, answer):
        """From now on answers every frame that holds `request` with `answer`."""
        async def loop():
            async for message in self.ws:
                if request in message.split("\n"):
                    await self.ws.send(answer)
        asyncio.run_coroutine_threadsafe(loop(), self.loop)

    def wait_closed(self, timeout=30):
        """The close code the page saw once the server ended the connection."""
        self._run(asyncio.wait_for(self.ws.wait_closed(), timeout), timeout + 5)
        return self.ws.close_code

    def close(self):
        try:
            self._run(self.ws.close(), 15)
        finally:
            self.loop.call_soon_threadsafe(self.loop.stop)


def raw_page(program, rcvbuf=None, request_headers=None):
    """A TLS connection that completes the WebSocket handshake and then reads
    only when the test says so; `rcvbuf` makes its receive buffer small."""
    tls = program.tls_connect(timeout=None, rcvbuf=rcvbuf)
    headers = {"Host": f"localhost:{program.https_port}", "Upgrade": "websocket", "Connection": "Upgrade",
               "Sec-WebSocket-Key": base64.b64encode(os.urandom(16)).decode(), "Sec-WebSocket-Version": "13"}
    headers.update(request_headers or {})
    head = "GET /ws HTTP/1.1\r\n" + "".join(f"{k}: {v}\r\n" for k, v in headers.items()) + "\r\n"
    tls.sendall(head.encode())
    answer = b""
    while b"\r\n\r\n" not in answer:
        chunk = tls.recv(1)
        if not chunk:
            break
        answer += chunk
    return tls, answer.decode("latin-1")


def _recv_exactly(tls, n):
    data = bytearray()
    while len(data) < n:
        chunk = tls.recv(min(n - len(data), 1 << 20))
        if not chunk:
            raise ConnectionError("closed")
        data += chunk
    return bytes(data)


def read_frame(tls, timeout=30):
    """The next server frame of a raw page: (opcode, payload bytes)."""
    tls.settimeout(timeout)
    b0, b1 = _recv_exactly(tls, 2)
    size = b1 & 0x7F
    if size == 126:
        size = int.from_bytes(_recv_exactly(tls, 2), "big")
    elif size == 127:
        size = int.from_bytes(_recv_exactly(tls, 8), "big")
    return b0 & 0x0F, _recv_exactly(tls, size)


def read_until_closed(tls, timeout=30):
    """Reads and drops everything until the server ends the connection; True when it did."""
    tls.settimeout(timeout)
    try:
        while tls.recv(65536):
            pass
        return True
    except (ConnectionResetError, ssl.SSLError):
        return True
    except socket.timeout:
        return False
