#!/usr/bin/env python3
"""A scriptable HTTPS file server for what a well-behaved server never does.

    faultserver.py --root DIR [--cert PEM --key KEY] [--port N] [--port-file F]

Serves the files under DIR like a plain static server (HEAD with
Content-Length and Last-Modified, single byte ranges) until a test scripts a
path. Bound to 127.0.0.1 only; TLS when --cert and --key are given. With
--port 0 (the default) the kernel picks a free port, which is written to
--port-file once the server listens.

Control requests (same port):

  POST /_ctl/script   JSON body, replaces the script of one path:
      {"path": "/t/file.bin",            the request path to script
       "file": "t/file.bin",             optional: content file under DIR
                                         (default: the path itself)
       "head": [step, ...],              steps for HEAD requests
       "get":  [step, ...]}              steps for GET requests
    The n-th request of a method uses step n of its list, and the last step
    again once the list is used up; a method without a list is served
    normally. The request count starts at 0 with every new script.
  GET /_ctl/log?path=/t/file.bin
    JSON list of the requests seen for the path since it was scripted:
    [{"method": "GET", "range": "bytes=0-99"}, ...] ("range" null without one).

A step is a JSON object; every field is optional ({} serves normally):
  "status": 404           answer with this status and "body" (or a short text)
  "location": "https://…" with a 3xx status: the Location header
  "range": "ignore"       answer a range request with 200 and the whole file
  "range": "misplace"     answer 206 with a body that starts one byte later
                          than asked (Content-Range tells the truth)
  "extra": N              send N bytes beyond the requested end (206, the
                          Content-Range tells the truth)
  "length": false         send no Content-Length; the body ends when the
                          connection closes
  "last_modified": false  send no Last-Modified
  "drop_after": N         reset the connection (RST) after N body bytes
  "stall_after": N        after N body bytes send nothing more; hold the
                          connection open for "stall_seconds" (default 30) or
                          until the client goes away, then close it
  "body": "text"          the body to send instead of the file
  "delay": S              wait S seconds (or until the client goes away)
                          before answering at all: a slow but whole answer
"""

import argparse
import email.utils
import json
import os
import select
import socket
import socketserver
import ssl
import struct
import sys
import threading
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

CHUNK = 64 * 1024


class Scripts:
    """Scripts and request logs by path; shared by the handler threads."""

    def __init__(self):
        self.lock = threading.Lock()
        self.scripts = {}
        self.logs = {}
        self.counts = {}

    def set(self, script):
        path = script["path"]
        with self.lock:
            self.scripts[path] = script
            self.logs[path] = []
            self.counts[path] = {"HEAD": 0, "GET": 0}

    def next_step(self, path, method, range_header):
        """Logs the request and returns (script or None, step dict)."""
        with self.lock:
            self.logs.setdefault(path, []).append({"method": method, "range": range_header})
            script = self.scripts.get(path)
            if script is None:
                return None, {}
            steps = script.get(method.lower()) or []
            n = self.counts[path].get(method, 0)
            self.counts[path][method] = n + 1
            if not steps:
                return script, {}
            return script, steps[min(n, len(steps) - 1)]

    def log(self, path):
        with self.lock:
            return list(self.logs.get(path, []))


def parse_range(header, size):
    """(first, last) of a single "bytes=" range, None for none, "bad" when
    the range cannot be satisfied."""
    if not header:
        return None
    if not header.startswith("bytes=") or "," in header:
        return None
    spec = header[len("bytes="):].strip()
    first_text, _, last_text = spec.partition("-")
    try:
        if first_text == "":
            n = int(last_text)
            if n <= 0:
                return "bad"
            return max(0, size - n), size - 1
        first = int(first_text)
        last = int(last_text) if last_text else size - 1
    except ValueError:
        return None
    if first >= size or last < first:
        return "bad"
    return first, min(last, size - 1)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "faultserver"

    def log_message(self, fmt, *args):
        pass

    # --- control -------------------------------------------------------
    def do_POST(self):
        url = urllib.parse.urlsplit(self.path)
        if url.path != "/_ctl/script":
            return self.simple(404, b"not found\n")
        try:
            n = int(self.headers.get("Content-Length", "0"))
            script = json.loads(self.rfile.read(n).decode("utf-8"))
            if not isinstance(script, dict) or not str(script.get("path", "")).startswith("/"):
                raise ValueError("script needs a path starting with /")
        except (ValueError, UnicodeDecodeError) as e:
            return self.simple(400, ("bad script: %s\n" % e).encode())
        self.server.scripts.set(script)
        self.simple(200, b"ok\n")

    def do_HEAD(self):
        self.serve(head=True)

    def do_GET(self):
        url = urllib.parse.urlsplit(self.path)
        if url.path == "/_ctl/log":
            path = urllib.parse.parse_qs(url.query).get("path", [""])[0]
            body = json.dumps(self.server.scripts.log(path)).encode()
            return self.simple(200, body, "application/json")
        self.serve(head=False)

    def simple(self, status, body, ctype="text/plain", head=False, extra_headers=()):
        self.send_response(status)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        for k, v in extra_headers:
            self.send_header(k, v)
        self.send_header("Connection", "close")
        self.end_headers()
        if not head:
            self.wfile.write(body)
        self.close_connection = True

    # --- files ---------------------------------------------------------
    def local_file(self, rel):
        root = self.server.root
        full = os.path.realpath(os.path.join(root, rel.lstrip("/")))
        if full != root and not full.startswith(root + os.sep):
            return None
        return full if os.path.isfile(full) else None

    def serve(self, head):
        path = urllib.parse.unquote(urllib.parse.urlsplit(self.path).path)
        range_header = self.headers.get("Range")
        script, step = self.server.scripts.next_step(path, self.command, range_header)
        rel = (script or {}).get("file", path)
        if step.get("delay"):
            self.hold(float(step["delay"]))

        status = step.get("status")
        if status is not None and not (200 <= status < 300):
            body = step.get("body", "status %d\n" % status).encode()
            headers = []
            if step.get("location"):
                headers.append(("Location", step["location"]))
            return self.simple(status, body, head=head, extra_headers=headers)

        if "body" in step:
            data = step["body"].encode()
            size = len(data)
            mtime = None
            reader = lambda first, n: data[first:first + n]
        else:
            full = self.local_file(rel)
            if full is None:
                return self.simple(404, b"not found\n", head=head)
            size = os.path.getsize(full)
            mtime = os.path.getmtime(full)

            def reader(first, n, full=full):
                with open(full, "rb") as f:
                    f.seek(first)
                    return f.read(n)

        want = parse_range(range_header, size)
        if want == "bad":
            return self.simple(416, b"range not satisfiable\n", head=head,
                               extra_headers=[("Content-Range", "bytes */%d" % size)])
        mode = step.get("range", "honor")
        if want is None or mode == "ignore":
            code, first, last = 200, 0, size - 1
        else:
            code, (first, last) = 206, want
            if mode == "misplace":
                first = min(first + 1, last)
            last = min(size - 1, last + int(step.get("extra", 0)))
        if status is not None:
            code = status
        count = max(0, last - first + 1)

        self.send_response(code)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Accept-Ranges", "bytes")
        if step.get("length", True):
            self.send_header("Content-Length", str(count))
        if code == 206:
            self.send_header("Content-Range", "bytes %d-%d/%d" % (first, last, size))
        if mtime is not None and step.get("last_modified", True):
            self.send_header("Last-Modified", email.utils.formatdate(mtime, usegmt=True))
        self.send_header("Connection", "close")
        self.end_headers()
        self.close_connection = True
        if head:
            return

        drop = step.get("drop_after")
        stall = step.get("stall_after")
        limit = count
        for cut in (drop, stall):
            if cut is not None:
                limit = min(limit, int(cut))
        sent = 0
        while sent < limit:
            piece = reader(first + sent, min(CHUNK, limit - sent))
            if not piece:
                break
            self.wfile.write(piece)
            sent += len(piece)
        if drop is not None and sent < count:
            self.reset()
        elif stall is not None and sent < count:
            self.hold(float(step.get("stall_seconds", 30)))

    def reset(self):
        """Ends the connection with a TCP reset instead of an orderly close."""
        try:
            self.wfile.flush()
            self.connection.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            self.connection.close()
        except OSError:
            pass

    def hold(self, seconds):
        """Sends nothing for a while; returns early when the client leaves."""
        try:
            self.wfile.flush()
            raw = self.connection
            readable, _, _ = select.select([raw], [], [], seconds)
            if readable:
                raw.recv(1)
        except (OSError, ssl.SSLError):
            pass


class Server(ThreadingHTTPServer):
    daemon_threads = True
    allow_reuse_address = True

    def __init__(self, addr, root, tls):
        super().__init__(addr, Handler)
        self.root = os.path.realpath(root)
        self.tls = tls
        self.scripts = Scripts()

    def finish_request(self, request, client_address):
        # The TLS handshake runs on the request's own thread, so a slow or
        # silent client never holds up the accepting thread.
        if self.tls is not None:
            try:
                request.settimeout(30)
                request = self.tls.wrap_socket(request, server_side=True)
                request.settimeout(None)
            except (OSError, ssl.SSLError):
                return
        try:
            self.RequestHandlerClass(request, client_address, self)
        except (OSError, ssl.SSLError):
            pass
        finally:
            try:
                request.close()
            except OSError:
                pass

    def handle_error(self, request, client_address):
        pass


def main():
    ap = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    ap.add_argument("--root", required=True)
    ap.add_argument("--cert")
    ap.add_argument("--key")
    ap.add_argument("--port", type=int, default=0)
    ap.add_argument("--port-file")
    args = ap.parse_args()

    tls = None
    if args.cert and args.key:
        tls = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        tls.load_cert_chain(args.cert, args.key)
    server = Server(("127.0.0.1", args.port), args.root, tls)
    port = server.server_address[1]
    if args.port_file:
        tmp = args.port_file + ".tmp"
        with open(tmp, "w") as f:
            f.write("%d\n" % port)
        os.replace(tmp, args.port_file)
    else:
        print(port, flush=True)
    try:
        server.serve_forever(poll_interval=0.2)
    except KeyboardInterrupt:
        pass
    return 0


if __name__ == "__main__":
    sys.exit(main())
