#!/usr/bin/python3
"""A local HTTP(S) server for the update library's download tests.

Paths are /p/<mode>/<size>: the payload is <size> bytes of payload(i) = (i * 7 + (i >> 8)) % 251,
answered the way <mode> says. The port it listens on is written to <port file>; every request is
appended to <log file> as "<path> <Range header or ->".
Usage: fault_server.py <port file> <log file> <address> [<cert> <key>]
"""
import http.server
import os
import socketserver
import ssl
import sys
import threading
import time
import urllib.parse

port_file, log_file = sys.argv[1], sys.argv[2]
address = sys.argv[3]
tls = sys.argv[4:6] if len(sys.argv) >= 6 else None
log_lock = threading.Lock()
seen = {}


def payload(size):
    return bytes((i * 7 + (i >> 8)) % 251 for i in range(size))


def parse_range(value, size):
    if not value or not value.startswith("bytes=") or not value.endswith("-"):
        return None
    return int(value[len("bytes="):-1])


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def send(self, status, headers, body=b""):
        self.send_response(status)
        for k, v in headers:
            self.send_header(k, v)
        self.end_headers()
        if body:
            self.wfile.write(body)

    def do_GET(self):
        rng = self.headers.get("Range")
        with log_lock:
            with open(log_file, "a") as f:
                f.write("%s %s\n" % (self.path, rng or "-"))
            seen[self.path] = seen.get(self.path, 0) + 1
            nth = seen[self.path]
        parts = urllib.parse.urlsplit(self.path).path.split("/")
        if len(parts) != 4 or parts[1] != "p":
            return self.send(400, [("Content-Length", "0")])
        mode, size = parts[2], int(parts[3])
        data = payload(size)
        start = parse_range(rng, size)
        full = [("Content-Length", str(size))]

        def partial(at, total=None):
            body = data[at:]
            self.send(206, [("Content-Range", "bytes %d-%d/%s" % (at, size - 1, total or size)),
                            ("Content-Length", str(len(body)))], body)

        if mode.startswith("late-"):
            # The first head only after <ms> milliseconds; later ones at once.
            if nth == 1:
                time.sleep(int(mode[len("late-"):]) / 1000)
            mode = "plain"
        if mode == "plain" or (mode in ("cut", "stall") and nth > 1):
            if start is None:
                return self.send(200, full, data)
            if start >= size:
                return self.send(416, [("Content-Range", "bytes */%d" % size), ("Content-Length", "0")])
            return partial(start)
        if mode == "cut":
            # The whole length announced, half of it sent, then the connection closed.
            self.send(200, full, data[: size // 2])
            self.close_connection = True
            return
        if mode == "ignore-range":
            return self.send(200, full, data)
        if mode == "offset":
            # A partial answer from byte 0 whatever was asked.
            return partial(0)
        if mode == "shifted":
            # A partial answer from half-way to the asked start; the whole when nothing is asked.
            if start is None:
                return self.send(200, full, data)
            return partial(start // 2)
        if mode == "star":
            return partial(start or 0, "*")
        if mode == "echo":
            # Whatever start was asked for, with <size> as the whole.
            at = start or 0
            return self.send(206, [("Content-Range", "bytes %d-%d/%d" % (at, at, size)), ("Content-Length", "0")])
        if mode == "badrange":
            return self.send(206, [("Content-Range", "bytes x-y/z"), ("Content-Length", "0")])
        if mode in ("gzip", "IDENTITY"):
            return self.send(200, full + [("Content-Encoding", mode)], data)
        if mode.startswith("status-"):
            return self.send(int(mode[len("status-"):]), [("Content-Length", "0")])
        if mode.startswith("over-"):
            # No length: the body ends when the connection does, <extra> bytes past <size>.
            extra = int(mode[len("over-"):])
            self.send(200, [("Connection", "close")], data + bytes(extra))
            self.close_connection = True
            return
        if mode == "stall":
            # A first chunk, then nothing for 30 s; later requests are answered as "plain" ones.
            self.send(200, full, data[: size // 4])
            self.wfile.flush()
            for _ in range(600):
                time.sleep(0.05)
            self.close_connection = True
            return
        if mode == "redirect-http":
            return self.send(302, [("Location", "http://%s:%d/p/plain/%d" % (address, self.server.server_port, size)),
                                   ("Content-Length", "0")])
        if mode == "redirect-https":
            return self.send(302, [("Location", "/p/plain/%d" % size), ("Content-Length", "0")])
        if mode == "text":
            body = b"a" * size
            return self.send(200, [("Content-Length", str(size))], body)
        return self.send(400, [("Content-Length", "0")])


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def handle_error(self, request, client_address):
        # Clients that hang up mid-answer are what these tests make.
        pass


server = Server((address, 0), Handler)
if tls:
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(tls[0], tls[1])
    server.socket = ctx.wrap_socket(server.socket, server_side=True)
with open(port_file + ".tmp", "w") as f:
    f.write(str(server.server_port))
os.rename(port_file + ".tmp", port_file)
server.serve_forever()
