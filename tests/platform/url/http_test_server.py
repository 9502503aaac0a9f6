#!/usr/bin/env python3
"""A small HTTP(S) server for the URL loading tests, on 127.0.0.1.

Prints the port it listens on as its first line, then serves until killed.
With --tls DIR it makes a self-signed certificate in DIR and speaks HTTPS.

Routes (any method):
  /echo            200; the body is the request line, its header lines, an
                   empty line and the request body, so a test sees exactly
                   what was sent
  /status/N        status N, body "status N"
  /bytes/N         N bytes (byte i is i % 251) with a Content-Length, in
                   three writes
  /chunked/N       the same N bytes chunked, without a length
  /redirect/N      302 to /redirect/N-1; /redirect/0 answers "arrived"
  /loop            302 to itself
  /redirect-to?U   302 to U
  /dupheaders      one field sent three times, in two spellings
  /stall           announces 100 bytes, sends 10, then stalls
  /stall-headers   stalls before answering at all
  /drop            announces 100 bytes, sends 10, then closes the connection
"""
import http.server
import os
import socket
import ssl
import subprocess
import sys
import time
import urllib.parse


def pattern(n):
    return bytes(i % 251 for i in range(n))


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def read_body(self):
        if self.headers.get("Transfer-Encoding", "").lower() == "chunked":
            body = b""
            while True:
                size = int(self.rfile.readline().strip().split(b";")[0], 16)
                if size == 0:
                    self.rfile.readline()
                    return body
                body += self.rfile.read(size)
                self.rfile.readline()
        length = int(self.headers.get("Content-Length", "0") or "0")
        return self.rfile.read(length) if length else b""

    def answer(self, status, body, headers=()):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            self.wfile.write(body)

    def route(self):
        body = self.read_body()
        url = urllib.parse.urlsplit(self.path)
        parts = url.path.strip("/").split("/")
        head = parts[0]
        if head == "echo":
            text = ("%s %s\n" % (self.command, self.path)).encode()
            for name, value in self.headers.items():
                text += ("%s: %s\n" % (name, value)).encode("latin-1")
            self.answer(200, text + b"\n" + body)
        elif head == "status":
            code = int(parts[1])
            self.answer(code, ("status %d" % code).encode())
        elif head == "bytes":
            data = pattern(int(parts[1]))
            self.send_response(200)
            self.send_header("Content-Length", str(len(data)))
            self.end_headers()
            if self.command != "HEAD":
                third = len(data) // 3
                for piece in (data[:third], data[third:2 * third], data[2 * third:]):
                    self.wfile.write(piece)
                    self.wfile.flush()
        elif head == "chunked":
            data = pattern(int(parts[1]))
            self.send_response(200)
            self.send_header("Transfer-Encoding", "chunked")
            self.end_headers()
            for start in range(0, len(data), 100):
                piece = data[start:start + 100]
                self.wfile.write(b"%x\r\n%s\r\n" % (len(piece), piece))
                self.wfile.flush()
            self.wfile.write(b"0\r\n\r\n")
        elif head == "redirect":
            left = int(parts[1])
            if left == 0:
                self.answer(200, b"arrived")
            else:
                self.answer(302, b"moved", [("Location", "/redirect/%d" % (left - 1))])
        elif head == "loop":
            self.answer(302, b"again", [("Location", "/loop")])
        elif head == "redirect-to":
            self.answer(302, b"elsewhere", [("Location", urllib.parse.unquote(url.query))])
        elif head == "dupheaders":
            self.answer(200, b"ok", [("X-Dup", "one"), ("X-Dup", "two"), ("x-dup", "three")])
        elif head in ("stall", "drop"):
            self.send_response(200)
            self.send_header("Content-Length", "100")
            self.end_headers()
            self.wfile.write(pattern(10))
            self.wfile.flush()
            if head == "stall":
                time.sleep(60)
            else:
                self.connection.shutdown(socket.SHUT_RDWR)
            self.close_connection = True
        elif head == "stall-headers":
            time.sleep(60)
            self.close_connection = True
        else:
            self.answer(404, b"no such route")

    do_GET = do_POST = do_PUT = do_DELETE = do_HEAD = do_PATCH = route


def main():
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    if len(sys.argv) == 3 and sys.argv[1] == "--tls":
        folder = sys.argv[2]
        cert = os.path.join(folder, "cert.pem")
        key = os.path.join(folder, "key.pem")
        subprocess.run(["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                        "-nodes", "-keyout", key, "-out", cert, "-days", "1", "-subj", "/CN=127.0.0.1",
                        "-addext", "subjectAltName=IP:127.0.0.1"],
                       check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(cert, key)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
