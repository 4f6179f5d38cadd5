"""A small client of WebKitGTK's remote inspector, for the pages' integration
checks: the program runs with WEBKIT_INSPECTOR_HTTP_SERVER=127.0.0.1:PORT,
and this lists its web views and talks to one of them over the inspector
protocol (WebSocket, RFC 6455; standard library only).
"""
import base64
import html
import json
import os
import re
import socket
import struct
import time
import urllib.request


def targets(port):
    """(socket path, title, url) of every inspectable web view."""
    page = urllib.request.urlopen(f"http://127.0.0.1:{port}/", timeout=5).read().decode("utf-8", "replace")
    rows = []
    for m in re.finditer(
        r'<div class="targetname">(.*?)</div><div class="targeturl">(.*?)</div>.*?/socket/([0-9]+/[0-9]+)/WebPage',
        page,
        re.S,
    ):
        rows.append((m.group(3), html.unescape(m.group(1)), html.unescape(m.group(2))))
    return rows


def wait_for_target(port, url, timeout=30.0):
    """The socket path of the web view whose URL is exactly `url`, once it exists."""
    deadline = time.time() + timeout
    seen = []
    while time.time() < deadline:
        try:
            seen = targets(port)
        except OSError:
            seen = []
        for path, _title, target_url in seen:
            if target_url == url:
                return path
        time.sleep(0.2)
    raise TimeoutError(f"no web view at {url} (seen: {[t[2] for t in seen]})")


class _WebSocket:
    def __init__(self, port, path, timeout):
        self.sock = socket.create_connection(("127.0.0.1", port), timeout=timeout)
        key = base64.b64encode(os.urandom(16)).decode()
        self.sock.sendall(
            (
                f"GET {path} HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nUpgrade: websocket\r\n"
                f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\nSec-WebSocket-Version: 13\r\n\r\n"
            ).encode()
        )
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise ConnectionError("inspector handshake closed")
            head += chunk
        if b" 101 " not in head.split(b"\r\n", 1)[0]:
            raise ConnectionError(head.split(b"\r\n", 1)[0].decode())
        self.buf = head.split(b"\r\n\r\n", 1)[1]

    def _read(self, n):
        while len(self.buf) < n:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise ConnectionError("inspector connection closed")
            self.buf += chunk
        out, self.buf = self.buf[:n], self.buf[n:]
        return out

    def send(self, text):
        data = text.encode()
        head = bytes([0x81])
        n = len(data)
        if n < 126:
            head += bytes([0x80 | n])
        elif n < 65536:
            head += bytes([0x80 | 126]) + struct.pack("!H", n)
        else:
            head += bytes([0x80 | 127]) + struct.pack("!Q", n)
        mask = os.urandom(4)
        self.sock.sendall(head + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(data)))

    def recv(self):
        message = b""
        while True:
            b0, b1 = self._read(2)
            n = b1 & 0x7F
            if n == 126:
                n = struct.unpack("!H", self._read(2))[0]
            elif n == 127:
                n = struct.unpack("!Q", self._read(8))[0]
            payload = self._read(n)
            op = b0 & 0x0F
            if op == 0x8:
                raise ConnectionError("inspector closed the connection")
            if op in (0x9, 0xA):
                continue
            message += payload
            if b0 & 0x80:
                return message.decode("utf-8", "replace")


class Page:
    """One web view's inspector session. Events of the page (console messages,
    load events) collect in `events` while commands wait for their answers."""

    def __init__(self, port, socket_path, timeout=20.0):
        self.timeout = timeout
        self.ws = _WebSocket(port, f"/socket/{socket_path}/WebPage", timeout)
        self.events = []
        self.target = None
        self.next_id = 0
        deadline = time.time() + timeout
        while self.target is None:
            if time.time() > deadline:
                raise TimeoutError("inspector announced no target")
            self._dispatch(json.loads(self.ws.recv()))

    def _dispatch(self, msg):
        method = msg.get("method")
        if method == "Target.targetCreated":
            self.target = msg["params"]["targetInfo"]["targetId"]
        elif method == "Target.didCommitProvisionalTarget":
            self.target = msg["params"]["newTargetId"]
        elif method == "Target.dispatchMessageFromTarget":
            return json.loads(msg["params"]["message"])
        return None

    def send(self, method, params=None, timeout=None):
        """Sends one protocol command to the page and returns its result."""
        self.next_id += 1
        wanted = self.next_id
        inner = {"id": wanted, "method": method, "params": params or {}}
        self.ws.send(
            json.dumps(
                {
                    "id": wanted,
                    "method": "Target.sendMessageToTarget",
                    "params": {"targetId": self.target, "message": json.dumps(inner)},
                }
            )
        )
        deadline = time.time() + (timeout or self.timeout)
        while time.time() < deadline:
            inner_msg = self._dispatch(json.loads(self.ws.recv()))
            if inner_msg is None:
                continue
            if inner_msg.get("id") == wanted:
                if "error" in inner_msg:
                    raise RuntimeError(f"{method}: {inner_msg['error']}")
                return inner_msg.get("result", {})
            if "method" in inner_msg:
                self.events.append(inner_msg)
        raise TimeoutError(f"{method}: no answer")

    def evaluate(self, expression, timeout=None):
        """The JSON value of `expression`, a promise's once it settles; raises on a thrown error."""
        result = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": False}, timeout)
        value = result.get("result", {})
        if not result.get("wasThrown") and value.get("className") == "Promise" and "objectId" in value:
            # WebKit's protocol awaits a promise with a command of its own.
            result = self.send(
                "Runtime.awaitPromise", {"promiseObjectId": value["objectId"], "returnByValue": True}, timeout
            )
        elif not result.get("wasThrown") and "objectId" in value:
            result = self.send(
                "Runtime.callFunctionOn",
                {"objectId": value["objectId"], "functionDeclaration": "function () { return this; }", "returnByValue": True},
                timeout,
            )
        value = result.get("result", {})
        if result.get("wasThrown"):
            raise RuntimeError(value.get("description") or value.get("value"))
        return value.get("value")

    def pump(self, seconds):
        """Collects events for a while."""
        self.ws.sock.settimeout(0.2)
        deadline = time.time() + seconds
        try:
            while time.time() < deadline:
                try:
                    inner = self._dispatch(json.loads(self.ws.recv()))
                except socket.timeout:
                    continue
                if inner is not None and "method" in inner:
                    self.events.append(inner)
        finally:
            self.ws.sock.settimeout(self.timeout)

    def console_messages(self):
        return [e["params"]["message"] for e in self.events if e.get("method") == "Console.messageAdded"]

    def wait_until(self, expression, timeout=None):
        """Evaluates `expression` until it is truthy; returns its value."""
        deadline = time.time() + (timeout or self.timeout)
        value = None
        while time.time() < deadline:
            try:
                value = self.evaluate(expression)
            except RuntimeError:
                value = None
            if value:
                return value
            time.sleep(0.1)
        raise TimeoutError(f"never true: {expression} (last: {value!r})")
