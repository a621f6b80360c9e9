"""What the studio's tests share: briefplay --serve started as a process in a folder of its own
holding the example source, requests over real sockets on 127.0.0.1, and checks gathered and
told at the end. Every wait is bounded.

A test script calls run(test) with a function of a `setting`; its arguments are
BRIEFPLAY DREVOLT EXAMPLE_SOURCE."""
import http.client
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

briefplay, drevolt, example = (os.path.abspath(a) for a in sys.argv[1:4])
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


class studio:
    def __init__(self, folder, *args, played="mission.b"):
        self.process = subprocess.Popen([briefplay, "--serve", *args, played], cwd=folder, stdout=subprocess.PIPE,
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


# A request from the page's own origin, over the save of ETag `etag` (None: no If-Match).
def post(server, path, body, etag, origin=None):
    headers = {"Origin": origin or "http://127.0.0.1:%d" % server.port}
    if etag is not None:
        headers["If-Match"] = etag
    return server.request(path, headers=headers, method="POST", body=json.dumps(body).encode())


def current_etag(server):
    return server.request("/timeline.json")[0].getheader("ETag")


# The source after {"edit": "shift", "page": 1, "from": 40, "by": 20}: page 1's commands from
# time 40 on, each the first of its kind in the source.
def shifted_on_page_one(text):
    for was, now in (("a_id=40 0", "a_id=60 0"), ("b_id=40 1", "b_id=60 1"), ("a_tag=40 0", "a_tag=60 0"),
                     ("b_tag=40 1", "b_tag=60 1"), ("end_cmds=400", "end_cmds=420")):
        text = text.replace(was, now, 1)
    return text


def bytes_of(path):
    with open(path, "rb") as f:
        return f.read()


class setting:
    def __init__(self, folder):
        self.folder = folder
        self.source = os.path.join(folder, "mission.b")
        with open(example, encoding="latin-1") as f:
            self.original = f.read()
        shutil.copy(example, self.source)
        self.servers = []

    # A studio of the folder's source (or `played`), ended with the test.
    def start(self, *args, played="mission.b"):
        server = studio(self.folder, *args, played=played)
        self.servers.append(server)
        return server

    def printed_json(self):
        return subprocess.run([briefplay, "--json", "mission.b"], cwd=self.folder, capture_output=True, timeout=10).stdout


def run(test):
    folder = tempfile.mkdtemp(prefix="briefplay-studio-")
    try:
        here = setting(folder)
        try:
            test(here)
        finally:
            for server in here.servers:
                if server.process.poll() is None:
                    server.process.kill()
                    server.process.wait()
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    for f in failures:
        print("FAILED: " + f)
    print("%d passed, %d failed" % (0 if failures else 1, 1 if failures else 0))
    sys.exit(1 if failures else 0)
