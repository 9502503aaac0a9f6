#!/usr/bin/env python3
"""The HTTP tests' server: 127.0.0.1 on a port the system picks, nothing else.

Prints "PORT <n>" (and "CA <file>" with --tls) on its first line of output,
then serves until its parent process is gone, the reader of its output
closes it, or a short lifetime ends. With
--tls SAN it makes a fresh self-signed certificate with openssl for the
subject alternative name SAN (for example "IP:127.0.0.1").

Paths:
  /echo                 the request back: "METHOD m", each header line as
                        received, "BODY n" and the body bytes
  /body                 the request body alone, as the response body
  /bytes/N              N bytes of a fixed pattern, Content-Length sent
  /lower/N              the same with the length line spelled "content-length"
  /short/N              announces N (lower case) and sends N/2 bytes, then closes
  /chunked-announce/N/A N bytes chunked, with "content-length: A" announced too
  /chunked/N            N bytes chunked, no length
  /redirect/N           302 to /redirect/N-1; /redirect/0 answers "arrived"
  /redirect-lower/N     302 with a lower-case length of 3 and body "abc", to /chunked/N
  /redirect-to?URL      302 to URL
  /status/N             status N with the body "status N"
  /status-lower/N       the same with the length line spelled "content-length"
  /twice                two X-Twice lines, "a" then "b"
  /set-cookie           sets the cookie session=cookie-secret-value
  /stall                a 200 status and headers, then nothing for a while
"""
import http.server
import os
import select
import socketserver
import ssl
import subprocess
import sys
import tempfile
import threading
import time

LIFETIME = 120
STALL_SECONDS = 4


PATTERN_PERIOD = 251


def pattern(count):
    # (i * 7 + 3) % 251 for every position i, built a period at a time
    period = bytes((i * 7 + 3) % PATTERN_PERIOD for i in range(PATTERN_PERIOD))
    return (period * (count // PATTERN_PERIOD + 1))[:count]


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    # a client that goes quiet does not hold a thread for long
    timeout = 10

    def log_message(self, *args):
        pass

    def raw(self, status, headers, body=b"", close=False):
        lines = ["HTTP/1.1 %d X" % status] + headers
        # a HEAD is answered with the headers a GET would have, and no body
        if self.command == "HEAD":
            body = b""
        if close:
            lines.append("Connection: close")
            self.close_connection = True
        self.wfile.write(("\r\n".join(lines) + "\r\n\r\n").encode() + body)
        self.wfile.flush()

    def send_chunked(self, body, extra):
        self.raw(200, ["Transfer-Encoding: chunked"] + extra)
        step = 4096
        for start in range(0, len(body), step):
            piece = body[start:start + step]
            self.wfile.write(b"%x\r\n" % len(piece) + piece + b"\r\n")
        self.wfile.write(b"0\r\n\r\n")
        self.wfile.flush()

    def handle_any(self):
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        parts = self.path.split("/")
        name = parts[1] if len(parts) > 1 else ""
        number = int(parts[2]) if len(parts) > 2 and parts[2].isdigit() else 0
        if name == "echo":
            text = "METHOD %s\n" % self.command
            text += "".join("%s: %s\n" % item for item in self.headers.items())
            out = text.encode() + b"BODY %d\n" % len(body) + body
            self.raw(200, ["Content-Length: %d" % len(out)], out)
        elif name == "body":
            self.raw(200, ["Content-Length: %d" % len(body)], body)
        elif name == "bytes":
            self.raw(200, ["Content-Length: %d" % number], pattern(number))
        elif name == "lower":
            self.raw(200, ["content-length: %d" % number], pattern(number))
        elif name == "short":
            self.raw(200, ["content-length: %d" % number], pattern(number // 2), close=True)
        elif name == "chunked-announce":
            self.send_chunked(pattern(number), ["content-length: " + parts[3]])
        elif name == "chunked":
            self.send_chunked(pattern(number), [])
        elif name == "redirect":
            if number == 0:
                self.raw(200, ["Content-Length: 7"], b"arrived")
            else:
                self.raw(302, ["Location: /redirect/%d" % (number - 1), "Content-Length: 0"])
        elif name == "redirect-lower":
            self.raw(302, ["Location: /chunked/%d" % number, "content-length: 3"], b"abc")
        elif name.startswith("redirect-to?"):
            self.raw(302, ["Location: " + self.path.split("?", 1)[1], "Content-Length: 0"])
        elif name in ("status", "status-lower"):
            out = b"status %d" % number
            length = "content-length" if name == "status-lower" else "Content-Length"
            self.raw(number, ["%s: %d" % (length, len(out))], out)
        elif name == "twice":
            self.raw(200, ["X-Twice: a", "X-Twice: b", "Content-Length: 2"], b"ok")
        elif name == "set-cookie":
            self.raw(200, ["Set-Cookie: session=cookie-secret-value; Path=/", "Content-Length: 2"], b"ok")
        elif name == "stall":
            self.raw(200, ["Content-Length: 10"])
            time.sleep(STALL_SECONDS)
            self.close_connection = True
        else:
            self.raw(404, ["Content-Length: 0"])

    do_GET = do_POST = do_PUT = do_DELETE = do_HEAD = handle_any


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def make_certificate(folder, san):
    key, cert = os.path.join(folder, "key.pem"), os.path.join(folder, "cert.pem")
    subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                    "-nodes", "-keyout", key, "-out", cert, "-days", "1", "-subj", "/CN=kivo-test",
                    "-addext", "subjectAltName=" + san], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return key, cert


def remove_folder(folder):
    for entry in os.listdir(folder):
        os.remove(os.path.join(folder, entry))
    os.rmdir(folder)


def reader_gone():
    watcher = select.poll()
    watcher.register(sys.stdout.fileno(), select.POLLERR)
    return any(event & (select.POLLERR | select.POLLHUP) for _, event in watcher.poll(0))


def watch_parent(parent, folder):
    started = time.monotonic()
    while os.getppid() == parent and not reader_gone() and time.monotonic() - started < LIFETIME:
        time.sleep(0.1)
    remove_folder(folder)
    os._exit(0)


def main():
    parent = os.getppid()
    server = Server(("127.0.0.1", 0), Handler)
    line = "PORT %d" % server.server_address[1]
    folder = tempfile.mkdtemp(prefix="kivo-http-")
    if len(sys.argv) > 2 and sys.argv[1] == "--tls":
        key, cert = make_certificate(folder, sys.argv[2])
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
        line += " CA %s" % cert
    threading.Thread(target=watch_parent, args=(parent, folder), daemon=True).start()
    sys.stdout.write(line + "\n")
    sys.stdout.flush()
    try:
        server.serve_forever(poll_interval=0.1)
    finally:
        remove_folder(folder)


if __name__ == "__main__":
    main()
