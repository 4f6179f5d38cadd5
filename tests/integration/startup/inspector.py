"""A small client of WebKitGTK's remote inspector, enough to evaluate script in
one of the program's web views from outside (standard library only).

The program must run with WEBKIT_INSPECTOR_HTTP_SERVER=127.0.0.1:PORT.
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
    pattern = r'<div class="targetname">(.*?)</div><div class="targeturl">(.*?)</div>.*?/socket/([0-9]+/[0-9]+)/WebPage'
    return [(m.group(3), html.unescape(m.group(1)), html.unescape(m.group(2)))
            for m in re.finditer(pattern, page, re.S)]


class _WebSocket:
    def __init__(self, port, path, timeout):
        self._sock = socket.create_connection(("127.0.0.1", port), timeout=timeout)
        key = base64.b64encode(os.urandom(16)).decode()
        self._sock.sendall((f"GET {path} HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nUpgrade: websocket\r\n"
                            f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\n"
                            "Sec-WebSocket-Version: 13\r\n\r\n").encode())
        head = b""
        while b"\r\n\r\n" not in head:
            chunk = self._sock.recv(4096)
            if not chunk:
                raise ConnectionError("the inspector closed the handshake")
            head += chunk
        status = head.split(b"\r\n", 1)[0]
        if b" 101 " not in status:
            raise ConnectionError(status.decode())
        self._buffer = head.split(b"\r\n\r\n", 1)[1]

    def close(self):
        self._sock.close()

    def _read(self, n):
        while len(self._buffer) < n:
            chunk = self._sock.recv(65536)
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
        self._sock.sendall(head + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(data)))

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


class EvalError(Exception):
    """The script threw (or its promise rejected); the text is the error's."""


def evaluate(port, url, expression, timeout=15.0):
    """Evaluates `expression` in the web view showing exactly `url`; a promise
    is awaited. Answers the JSON value, or raises EvalError with the thrown or
    rejected text."""
    match = [t for t in targets(port) if t[2] == url]
    if not match:
        raise LookupError(f"no web view shows {url}")
    ws = _WebSocket(port, f"/socket/{match[0][0]}/WebPage", timeout)
    try:
        return _Session(ws).evaluate(expression, time.monotonic() + timeout)
    finally:
        ws.close()


class _Session:
    """One page's protocol, wrapped in the Target domain of the inspector."""

    def __init__(self, ws):
        self._ws = ws
        self._target = None
        self._next_id = 0

    def _call(self, method, params, deadline):
        self._next_id += 1
        call_id = self._next_id
        while self._target is None:
            self._handle(json.loads(self._ws.receive()), deadline)
        inner = {"id": call_id, "method": method, "params": params}
        self._ws.send(json.dumps({"id": call_id, "method": "Target.sendMessageToTarget",
                                  "params": {"targetId": self._target, "message": json.dumps(inner)}}))
        while time.monotonic() < deadline:
            answer = self._handle(json.loads(self._ws.receive()), deadline)
            if answer is not None and answer.get("id") == call_id:
                if "error" in answer:
                    raise RuntimeError(json.dumps(answer["error"]))
                return answer["result"]
        raise TimeoutError(f"no answer to {method}")

    def _handle(self, message, deadline):
        if time.monotonic() > deadline:
            raise TimeoutError("the inspector did not answer in time")
        if message.get("method") == "Target.targetCreated":
            self._target = message["params"]["targetInfo"]["targetId"]
        elif message.get("method") == "Target.dispatchMessageFromTarget":
            return json.loads(message["params"]["message"])
        return None

    def evaluate(self, expression, deadline):
        result = self._call("Runtime.evaluate", {"expression": expression, "returnByValue": False}, deadline)
        value = result.get("result", {})
        if not result.get("wasThrown") and value.get("className") == "Promise" and "objectId" in value:
            result = self._call("Runtime.awaitPromise",
                                {"promiseObjectId": value["objectId"], "returnByValue": True}, deadline)
            value = result.get("result", {})
        elif not result.get("wasThrown") and value.get("type") == "object" and "objectId" in value:
            result = self._call("Runtime.callFunctionOn",
                                {"objectId": value["objectId"], "functionDeclaration": "function() { return this; }",
                                 "returnByValue": True}, deadline)
            value = result.get("result", {})
        if result.get("wasThrown"):
            raise EvalError(value.get("description") or value.get("value"))
        return value.get("value")
