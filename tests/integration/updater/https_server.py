#!/usr/bin/env python3
"""HTTPS file server on 127.0.0.1 for the updater tests.

Serves the files under --root and a few misbehaving routes:
  /status/<code>           an empty answer with that HTTP status
  /truncated/<name>        announces the file's full length, sends half, closes
  /chunked/<name>          the file in chunked encoding (no Content-Length)
  /redirect-http/<name>    a redirect to the same file over plain HTTP
  /stall                   sends its headers, then nothing for a minute
Listens on --port (a free port when not given).
Prints "PORT <n>" on standard output once it listens, then serves until killed.
"""
import argparse
import http.server
import os
import ssl
import sys
import time


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    root = "."

    def log_message(self, fmt, *args):  # keep the test output quiet
        pass

    def file_bytes(self, name):
        path = os.path.realpath(os.path.join(self.root, name))
        if not path.startswith(os.path.realpath(self.root) + os.sep) or not os.path.isfile(path):
            return None
        with open(path, "rb") as f:
            return f.read()

    def empty(self, code, headers=()):
        self.send_response(code)
        for key, value in headers:
            self.send_header(key, value)
        self.send_header("Content-Length", "0")
        self.end_headers()

    def do_GET(self):
        path = self.path.split("?", 1)[0].lstrip("/")
        route, _, rest = path.partition("/")
        if route == "status":
            code = int(rest)
            if code == 204:
                self.send_response(204)
                self.end_headers()
            else:
                self.empty(code)
            return
        if route == "stall":
            self.send_response(200)
            self.send_header("Content-Length", "10")
            self.end_headers()
            self.wfile.flush()
            time.sleep(60)
            return
        if route == "redirect-http":
            port = self.server.server_address[1]
            self.empty(302, [("Location", "http://127.0.0.1:%d/%s" % (port, rest))])
            return
        name = rest if route in ("truncated", "chunked") else path
        data = self.file_bytes(name)
        if data is None:
            self.empty(404)
            return
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        if route == "chunked":
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for start in range(0, len(data), 4096):
                chunk = data[start:start + 4096]
                self.wfile.write(b"%x\r\n%s\r\n" % (len(chunk), chunk))
            self.wfile.write(b"0\r\n\r\n")
            return
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        if route == "truncated":
            self.wfile.write(data[: len(data) // 2])
            self.wfile.flush()
            self.close_connection = True
            return
        self.wfile.write(data)


class Server(http.server.ThreadingHTTPServer):
    daemon_threads = True

    def handle_error(self, request, client_address):
        # Clients that give up half-way (a size limit, a refused redirect) are
        # part of the tests, not errors of the server.
        pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", required=True)
    parser.add_argument("--cert", required=True)
    parser.add_argument("--key", required=True)
    parser.add_argument("--port", type=int, default=0, help="the port to listen on (default: a free one)")
    args = parser.parse_args()
    Handler.root = args.root
    server = Server(("127.0.0.1", args.port), Handler)
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(args.cert, args.key)
    server.socket = context.wrap_socket(server.socket, server_side=True)
    sys.stdout.write("PORT %d\n" % server.server_address[1])
    sys.stdout.flush()
    server.serve_forever()


if __name__ == "__main__":
    main()
