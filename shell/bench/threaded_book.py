#!/usr/bin/env python3
"""The threaded book built and exported over the control channel, as the peer script builds it.

Usage: threaded_book.py PROGRAM PAGES OUT_DIR

Starts PROGRAM headless on a free port with a settings folder of its own in OUT_DIR, then sends,
one request at a time: "file.new" (A4, single pages, margins 20), "frame.create" of a text frame
holding the peer's text, and per further page "layout.pages.insert" and "text.thread" of a new
frame after the last one; then "file.exportPdf" to OUT_DIR/out.pdf. Prints one line: the build's
and the export's wall seconds, the requests, and the program's VmHWM in MB when it is asked to quit.
"""

import json
import os
import socket
import subprocess
import sys
import time

RECT = [40, 40, 555, 800]


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


class Client:
    def __init__(self, port):
        for _ in range(200):
            try:
                self.sock = socket.create_connection(("127.0.0.1", port))
                break
            except OSError:
                time.sleep(0.05)
        else:
            raise SystemExit("the program never listened")
        self.file = self.sock.makefile("rb")
        self.next = 0

    def command(self, command, params):
        self.next += 1
        line = json.dumps({"id": self.next, "method": "command", "params": {"command": command, "params": params}})
        self.sock.sendall(line.encode() + b"\n")
        answer = json.loads(self.file.readline())
        if not answer.get("ok"):
            raise SystemExit(f"{command}: {answer.get('error')}")
        return answer["result"]


def peak_mb(pid):
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("VmHWM:"):
                return int(line.split()[1]) / 1024
    return 0.0


def main():
    program, pages, out = sys.argv[1], int(sys.argv[2]), os.path.abspath(sys.argv[3])
    os.makedirs(out, exist_ok=True)
    port = free_port()
    env = {
        "PATH": "/usr/bin:/bin",
        "HOME": out,
        "VELLUMTROVE_HEADLESS": "1",
        "VELLUMTROVE_CONFIG_DIR": os.path.join(out, "cfg"),
        "VELLUMTROVE_LOG": "error",
        "VELLUMTROVE_CONTROL_PORT": str(port),
    }
    proc = subprocess.Popen([program], env=env, cwd=out, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    try:
        c = Client(port)
        text = ("Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do eiusmod tempor incididunt ut "
                "labore et dolore magna aliqua. " * 40 + "\n") * (pages // 2 + 1)
        t0 = time.time()
        c.command("file.new", {"preset": "A4", "facingPages": False, "margins": 20})
        last = c.command("frame.create", {"spread": 0, "rect": RECT, "content": "text", "text": text})["id"]
        for k in range(1, pages):
            c.command("layout.pages.insert", {})
            last = c.command("text.thread", {"from": last, "rect": RECT, "spread": k})["to"]
        t1 = time.time()
        c.command("file.exportPdf", {"path": os.path.join(out, "out.pdf")})
        t2 = time.time()
        peak = peak_mb(proc.pid)
        print(f"build {t1 - t0:.3f}s pdf {t2 - t1:.3f}s requests {c.next - 1} peak {peak:.0f}MB")
    finally:
        proc.terminate()
        proc.wait(timeout=30)


if __name__ == "__main__":
    main()
