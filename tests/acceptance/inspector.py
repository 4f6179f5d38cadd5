"""A small client of WebKitGTK's remote inspector (standard library only): lists
the program's web views and evaluates script in one of them from outside.

The program runs with WEBKIT_INSPECTOR_HTTP_SERVER=127.0.0.1:PORT; the targets
are listed at http://127.0.0.1:PORT/ and each one speaks the inspector protocol
over a WebSocket (RFC 6455), wrapped in the Target domain.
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


class EvalError(Exception):
    """The script threw (or its promise rejected); the text is the error's."""


def targets(port):
    """(socket path, title, url) of every inspectable web view."""
    page = urllib.request.urlopen(f"http://127.0.0.1:{port}/", timeout=5).read().decode("utf-8", "replace")
    pattern = r'<div class="targetname">(.*?)</div><div class="targeturl">(.*?)</div>.*?/socket/([0-9]+/[0-9]+)/WebPage'
    return [(m.group(3), html.unescape(m.group(1)), html.unescape(m.group(2)))
            for m in re.finditer(pattern, page, re.S)]


def wait_for_target(port, url, timeout=30.0):
    """The socket path of the web view whose URL is exactly `url`, once it exists."""
    deadline = time.monotonic() + timeout
    seen = []
    while time.monotonic() < deadline:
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
        self.sock.sendall((f"GET {path} HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nUpgrade: websocket\r\n"
                           f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\n"
                           "Sec-WebSocket-Version: 13\r\n\r\n").encode())
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = self.sock.recv(4096)
            if not chunk:
                raise ConnectionError("the inspector closed the handshake")
            head += chunk
        status = head.split(b"\r\n", 1)[0]
        if b" 101 " not in status:
            raise ConnectionError(status.decode())
        self._buffer = head.split(b"\r\n\r\n", 1)[1]

    def close(self):
        try:
            self.sock.close()
        except OSError:
            pass

    def _read(self, n):
        while len(self._buffer) < n:
            chunk = self.sock.recv(65536)
            if not chunk:
                raise ConnectionError("the inspector closed the connection")
            self._buffer += chunk
        out, self._buffer = self._buffer[:n], self._buffer[n:]
        return out

    def send(self, text):
        data = text.encode()
        n = len(data)
        if n < 126:
            head = bytes([0x81, 0x80 | n])
        elif n < 65536:
            head = bytes([0x81, 0x80 | 126]) + struct.pack("!H", n)
        else:
            head = bytes([0x81, 0x80 | 127]) + struct.pack("!Q", n)
        mask = os.urandom(4)
        self.sock.sendall(head + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(data)))

    def receive(self):
        message = b""
        while True:
            first, second = self._read(2)
            n = second & 0x7F
            if n == 126:
                n = struct.unpack("!H", self._read(2))[0]
            elif n == 127:
                n = struct.unpack("!Q", self._read(8))[0]
            payload = self._read(n)
            opcode = first & 0x0F
            if opcode == 0x8:
                raise ConnectionError("the inspector closed the connection")
            if opcode in (0x9, 0xA):
                continue
            message += payload
            if first & 0x80:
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
        deadline = time.monotonic() + timeout
        while self.target is None:
            if time.monotonic() > deadline:
                raise TimeoutError("the inspector announced no target")
            self._dispatch(json.loads(self.ws.receive()))

    def close(self):
        self.ws.close()

    def _dispatch(self, message):
        method = message.get("method")
        if method == "Target.targetCreated":
            self.target = message["params"]["targetInfo"]["targetId"]
        elif method == "Target.didCommitProvisionalTarget":
            # A navigation to another process moves the page to a new target.
            self.target = message["params"]["newTargetId"]
        elif method == "Target.dispatchMessageFromTarget":
            return json.loads(message["params"]["message"])
        return None

    def send(self, method, params=None, timeout=None):
        """Sends one protocol command to the page and returns its result."""
        self.next_id += 1
        wanted = self.next_id
        inner = {"id": wanted, "method": method, "params": params or {}}
        self.ws.send(json.dumps({"id": wanted, "method": "Target.sendMessageToTarget",
                                 "params": {"targetId": self.target, "message": json.dumps(inner)}}))
        deadline = time.monotonic() + (timeout or self.timeout)
        while time.monotonic() < deadline:
            answer = self._dispatch(json.loads(self.ws.receive()))
            if answer is None:
                continue
            if answer.get("id") == wanted:
                if "error" in answer:
                    raise RuntimeError(f"{method}: {answer['error']}")
                return answer.get("result", {})
            if "method" in answer:
                self.events.append(answer)
        raise TimeoutError(f"{method}: no answer")

    def evaluate(self, expression, timeout=None):
        """The JSON value of `expression`, a promise's once it settles (this
        engine's Runtime.evaluate does not await: Runtime.awaitPromise does);
        raises EvalError with the thrown or rejected text. The page's objects
        the engine handed out for it are released afterwards: it keeps every
        one (a promise and all its value reaches) until the page goes, which
        made a long run of evaluations look like the page's own growth."""
        result = self.send("Runtime.evaluate", {"expression": expression, "returnByValue": False,
                                                "objectGroup": self.OBJECT_GROUP}, timeout)
        value = result.get("result", {})
        if not result.get("wasThrown") and value.get("className") == "Promise" and "objectId" in value:
            result = self.send("Runtime.awaitPromise",
                               {"promiseObjectId": value["objectId"], "returnByValue": True}, timeout)
        elif not result.get("wasThrown") and "objectId" in value:
            result = self.send("Runtime.callFunctionOn",
                               {"objectId": value["objectId"], "functionDeclaration": "function () { return this; }",
                                "returnByValue": True}, timeout)
        # Only an object was kept for it. A plain value leaves the page alone:
        # the page may be inside one of its own dialogs by now (an evaluated
        # setTimeout that asks), where the engine answers nothing until it ends.
        if "objectId" in value:
            self.send("Runtime.releaseObjectGroup", {"objectGroup": self.OBJECT_GROUP}, timeout)
        value = result.get("result", {})
        if result.get("wasThrown"):
            raise EvalError(value.get("description") or value.get("value"))
        return value.get("value")

    OBJECT_GROUP = "desk-evaluate"

    def pump(self, seconds):
        """Collects events for a while."""
        self.ws.sock.settimeout(0.2)
        deadline = time.monotonic() + seconds
        try:
            while time.monotonic() < deadline:
                try:
                    inner = self._dispatch(json.loads(self.ws.receive()))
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
        deadline = time.monotonic() + (timeout or self.timeout)
        value = None
        while time.monotonic() < deadline:
            try:
                value = self.evaluate(expression)
            except (EvalError, RuntimeError):
                value = None
            if value:
                return value
            time.sleep(0.1)
        raise TimeoutError(f"never true: {expression} (last: {value!r})")


def evaluate(port, url, expression, timeout=15.0):
    """Evaluates `expression` once in the web view showing exactly `url`, over
    a connection of its own."""
    match = [t for t in targets(port) if t[2] == url]
    if not match:
        raise LookupError(f"no web view shows {url}")
    page = Page(port, match[0][0], timeout)
    try:
        return page.evaluate(expression, timeout)
    finally:
        page.close()
