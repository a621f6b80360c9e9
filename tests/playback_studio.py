#!/usr/bin/env python3
"""briefplay --serve as a process, over real sockets on 127.0.0.1: the address it prints, the
token every request needs, the Host it answers to, the body limit, idle connections closed
without stalling others, /timeline.json as --json prints it, one event per save, and SIGTERM and
SIGINT ending it with status 0. Every wait is bounded.

usage: playback_studio.py BRIEFPLAY EXAMPLE_SOURCE"""
import http.client
import os
import re
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from editor_saves import line_of, save_by_rename, save_in_place  # noqa: E402

briefplay, example = (os.path.abspath(a) for a in sys.argv[1:3])
failures = []
IDLE_SECONDS = 5  # the server's idle timeout


def check(condition, what):
    if not condition:
        failures.append(what)


def until(condition, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        value = condition()
        if value:
            return value
        time.sleep(0.02)
    return condition()


class studio:
    def __init__(self, folder, *args):
        self.process = subprocess.Popen([briefplay, "--serve", *args, "mission.b"], cwd=folder, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, text=True)
        self.address = self.process.stdout.readline().strip()
        found = re.fullmatch(r"http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]{32})", self.address)
        check(found, "the first line is not the address: %r" % self.address)
        self.port, self.token = (int(found.group(1)), found.group(2)) if found else (0, "")

    def request(self, path, headers=None, method="GET", body=None, token=True):
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=10)
        if token:
            path += ("&" if "?" in path else "?") + "token=" + self.token
        connection.request(method, path, body=body, headers=headers or {})
        response = connection.getresponse()
        content = response.read()
        connection.close()
        return response, content

    def end(self, sig):
        self.process.send_signal(sig)
        try:
            return self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            return None


folder = tempfile.mkdtemp(prefix="briefplay-studio-")
source = os.path.join(folder, "mission.b")
original = open(example, encoding="latin-1").read()
servers = []


try:
    shutil.copy(example, source)
    s = studio(folder)
    servers.append(s)
    other = studio(folder)
    servers.append(other)
    check(s.token != other.token, "two starts gave the same token")

    # The token: in the query, or in the cookie the page gets; nothing without it.
    response, _ = s.request("/", token=False)
    check(response.status == 403, "no token: %d" % response.status)
    response, _ = s.request("/?token=" + "0" * 32, token=False)
    check(response.status == 403, "a wrong token: %d" % response.status)
    response, page = s.request("/")
    check(response.status == 200 and page.startswith(b"<!DOCTYPE html>"), "the page: %d" % response.status)
    cookie = response.getheader("Set-Cookie", "")
    check("HttpOnly" in cookie and "SameSite=Strict" in cookie and s.token in cookie, "the cookie: %r" % cookie)
    response, _ = s.request("/timeline.json", headers={"Cookie": cookie.split(";")[0]}, token=False)
    check(response.status == 200, "with the cookie: %d" % response.status)
    response, _ = s.request("/timeline.json", headers={"Cookie": "briefplay_token=" + other.token}, token=False)
    check(response.status == 403, "another server's token: %d" % response.status)

    # A page of another site that resolves its name to this address sends its own Host.
    response, _ = s.request("/", headers={"Host": "attacker.example:%d" % s.port})
    check(response.status == 403, "a foreign Host: %d" % response.status)
    response, _ = s.request("/", headers={"Origin": "http://attacker.example"})
    check(not any(k.lower().startswith("access-control") for k, _ in response.getheaders()),
          "CORS headers: %s" % response.getheaders())

    response, _ = s.request("/", method="POST", body=b"x" * (2 << 20))
    check(response.status == 413, "a body past 1 MB: %d" % response.status)

    # /timeline.json is what --json prints, with an ETag.
    printed = subprocess.run([briefplay, "--json", "mission.b"], cwd=folder, capture_output=True).stdout
    response, served = s.request("/timeline.json")
    check(served == printed, "/timeline.json differs from --json")
    etag = response.getheader("ETag")
    check(etag and etag.startswith('"'), "no ETag: %r" % etag)
    response, _ = s.request("/timeline.json", headers={"If-None-Match": etag})
    check(response.status == 304, "If-None-Match gave %d" % response.status)

    # Events: the version at once, then one a save.
    events = socket.create_connection(("127.0.0.1", s.port), timeout=10)
    events.sendall(("GET /events?token=%s HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n\r\n" % (s.token, s.port)).encode())
    received = b""

    def event_seen(version):
        global received
        if b"data: %d\n\n" % version in received:
            return True
        try:
            chunk = events.recv(65536)
        except socket.timeout:
            return False
        received += chunk
        return b"data: %d\n\n" % version in received

    check(until(lambda: event_seen(1), 5), "no first event: %r" % received)
    save_by_rename(source, original.replace("tag=Red Leader", "tag=Blue Leader"))
    check(until(lambda: event_seen(2), 5), "no event for a save by rename: %r" % received)
    response, served = s.request("/timeline.json")
    check(b"Blue Leader" in served and response.getheader("ETag") != etag, "the save is not served")
    good = served
    broken = original.replace("name=Red Leader", "nam=Red Leader\xe9", 1)  # a byte that is not UTF-8
    save_in_place(source, broken)
    check(until(lambda: event_seen(3), 5), "no event for a broken save: %r" % received)
    _, served = s.request("/timeline.json")
    check(served == good, "a broken save replaced the briefing")
    _, data = s.request("/page.json")
    check(b"mission.b:%d:" % line_of(broken, "nam=") in data, "the diagnostic is not in the page's data")
    events.close()

    # Idle connections are closed, and while they are open others are answered.
    idle = [socket.create_connection(("127.0.0.1", s.port), timeout=IDLE_SECONDS + 5) for _ in range(24)]
    response, _ = s.request("/timeline.json")
    check(response.status == 200, "a request beside idle connections: %d" % response.status)
    closed = 0
    for connection in idle:
        try:
            closed += connection.recv(1) == b""
        except (socket.timeout, ConnectionResetError):
            pass
        connection.close()
    check(closed == len(idle), "%d of %d idle connections were closed" % (closed, len(idle)))

    for server, sig in ((s, signal.SIGTERM), (other, signal.SIGINT)):
        status = server.end(sig)
        check(status == 0, "%s ended it with status %s: %s" % (sig.name, status, server.process.stderr.read()))

    # At the port asked for, when one is.
    save_by_rename(source, original)
    busy = socket.socket()
    busy.bind(("127.0.0.1", 0))
    busy.listen()
    taken = subprocess.run([briefplay, "--serve", "--port", str(busy.getsockname()[1]), "mission.b"], cwd=folder,
                           capture_output=True, text=True, timeout=10)
    busy.close()
    check(taken.returncode == 1 and taken.stderr.startswith("briefplay: cannot listen on 127.0.0.1:"),
          "a port in use: %d %r" % (taken.returncode, taken.stderr))
finally:
    for server in servers:
        if server.process.poll() is None:
            server.process.kill()
            server.process.wait()
    shutil.rmtree(folder, ignore_errors=True)

for f in failures:
    print("FAILED: " + f)
print("%d passed, %d failed" % (0 if failures else 1, 1 if failures else 0))
sys.exit(1 if failures else 0)
