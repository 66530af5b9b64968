#!/usr/bin/env python3
"""A scriptable update server on loopback for the update client's tests.

usage: update_test_server.py <case-folder>

Listens on 127.0.0.1 on a port the system picks and prints "PORT <number>" as its first
line. The first path segment of a request names a case: <case-folder>/<case>.json says how
to answer, <case-folder>/<case>.body holds the body bytes (none when it is missing). A case
is a JSON object with these keys, all optional:

    status      status code (200)
    headers     [[name, value], ...] sent in this order right after the status line; a
                Content-Length header follows them unless they hold one
    redirects   number of redirects (302) to pass before the answer (0)
    length      false: no Content-Length header; the body ends when the connection closes
    stall       "head": read the request, never answer; "body": send the head, then
                trickle the body too slowly to finish (but faster than a time-out)

The body is read from its file piece by piece as it is sent, so a body of any size costs
the server little memory.

Every request is appended to <case-folder>/requests.log before it is answered, as one JSON
line {"path": ..., "time": milliseconds since the epoch, "agent": the User-Agent header}. The server runs until it is
killed, its parent process ends or an hour has passed, whichever comes first.
"""

import http.server
import json
import os
import sys
import threading
import time

STALL_LIMIT_SECONDS = 60
LIFETIME_LIMIT_SECONDS = 3600
shutting_down = threading.Event()


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"
    folder = "."
    log_lock = threading.Lock()

    def log_message(self, *args):
        pass

    def record_request(self):
        entry = json.dumps({"path": self.path, "time": int(time.time() * 1000),
                            "agent": self.headers.get("User-Agent", "")})

        with Handler.log_lock:
            with open(os.path.join(self.folder, "requests.log"), "a", encoding="utf-8") as log:
                log.write(entry + "\n")

    def load_case(self, name):
        try:
            with open(os.path.join(self.folder, name + ".json"), encoding="utf-8") as file:
                return json.load(file)
        except (OSError, ValueError):
            return None

    def open_body(self, name):
        try:
            return open(os.path.join(self.folder, name + ".body"), "rb")
        except OSError:
            return None

    def do_GET(self):
        self.record_request()

        segments = self.path.split("?", 1)[0].strip("/").split("/")
        name = segments[0] if segments else ""

        if not name.replace("-", "").replace("_", "").isalnum():
            self.send_error(404)
            return

        case = self.load_case(name)

        if case is None:
            self.send_error(404)
            return

        hop = int(segments[2]) if len(segments) == 3 and segments[1] == "hop" and segments[2].isdigit() else 0

        if hop < int(case.get("redirects", 0)):
            self.send_response_only(302)
            self.send_header("Location", "/%s/hop/%d" % (name, hop + 1))
            self.send_header("Content-Length", "0")
            self.end_headers()
            return

        stall = case.get("stall")

        if stall == "head":
            shutting_down.wait(STALL_LIMIT_SECONDS)
            return

        self.send_response_only(int(case.get("status", 200)))
        headers = case.get("headers", [])

        for header_name, value in headers:
            self.send_header(header_name, value)

        if stall == "body":
            self.send_header("Content-Length", str(1 << 20))
            self.end_headers()
            self.trickle()
            return

        body = self.open_body(name)
        length = os.fstat(body.fileno()).st_size if body else 0

        if case.get("length", True) and not any(header_name.lower() == "content-length" for header_name, _ in headers):
            self.send_header("Content-Length", str(length))

        self.end_headers()

        if body is None:
            return

        with body:
            for piece in iter(lambda: body.read(1 << 20), b""):
                self.wfile.write(piece)

    def trickle(self):
        # 60 bytes every quarter of a second: above a client's low-speed limit of 100 bytes
        # per second, yet one 512-byte read takes more than two seconds.
        deadline = time.time() + STALL_LIMIT_SECONDS

        try:
            while time.time() < deadline and not shutting_down.is_set():
                self.wfile.write(b" " * 60)
                self.wfile.flush()
                time.sleep(0.25)
        except OSError:
            pass


def watch_parent(parent):
    # A test program that crashes cannot kill its server: the server then ends by itself.
    deadline = time.time() + LIFETIME_LIMIT_SECONDS

    while os.getppid() == parent and time.time() < deadline:
        time.sleep(0.5)

    os._exit(0)


def main():
    if len(sys.argv) != 2:
        sys.stderr.write(__doc__)
        return 2

    Handler.folder = sys.argv[1]
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    threading.Thread(target=watch_parent, args=(os.getppid(),), daemon=True).start()
    print("PORT %d" % server.server_address[1], flush=True)

    try:
        server.serve_forever()
    finally:
        shutting_down.set()

    return 0


if __name__ == "__main__":
    sys.exit(main())
