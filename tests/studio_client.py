"""briefplay --serve started for a test, asked over real sockets on 127.0.0.1; the failures a test
script gathers come along from script_checks."""
import http.client
import json
import os
import re
import signal
import subprocess

from script_checks import check, failures, report  # noqa: F401 (the scripts take them from here)

TOKEN_HEADER = "X-Briefplay-Token"


# Under Wine a Windows program gets no POSIX signal: it ends at Ctrl+C in its console, which
# studio_server.py types in tmux; elsewhere a server that is done with is killed.
wine = os.environ.get("BRIEFING_WINE") == "1"


class studio:
    def __init__(self, briefplay, folder, *args, played="mission.b"):
        self.process = subprocess.Popen([briefplay, "--serve", *args, played], cwd=folder, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE, stdin=subprocess.DEVNULL, text=True)
        self.address = self.process.stdout.readline().strip()
        found = re.fullmatch(r"http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]{32})", self.address)
        check(found, "the first line is not the address: %r" % self.address)
        self.port, self.token = (int(found.group(1)), found.group(2)) if found else (0, "")
        self.origin = "http://127.0.0.1:%d" % self.port

    def request(self, path, headers=None, method="GET", body=None, token="query", timeout=10):
        """token: "header" or "query" carries it so, None not at all."""
        connection = http.client.HTTPConnection("127.0.0.1", self.port, timeout=timeout)
        headers = dict(headers or {})
        if token == "query":
            path += ("&" if "?" in path else "?") + "token=" + self.token
        elif token == "header":
            headers.setdefault(TOKEN_HEADER, self.token)
        connection.request(method, path, body=body, headers=headers)
        response = connection.getresponse()
        content = response.read()
        connection.close()
        return response, content

    def post(self, path, body, etag=None, **headers):
        """A POST from the page's own origin; `body` as JSON unless bytes already."""
        headers = {"Origin": self.origin, **headers}
        if etag is not None:
            headers["If-Match"] = etag
        data = body if isinstance(body, bytes) else json.dumps(body).encode()
        return self.request(path, headers=headers, method="POST", body=data)

    def etag(self):
        return self.request("/timeline.json")[0].getheader("ETag")

    def status(self, field):
        """A line of /proc/PID/status, as a number (VmHWM in kB, Threads)."""
        with open("/proc/%d/status" % self.process.pid) as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
        return 0

    def end(self, sig):
        self.process.send_signal(sig)
        try:
            return self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
            return None

    def kill(self):
        if self.process.poll() is None:
            self.process.kill()
            self.process.wait()

    def ended_well(self):
        """Ends it as Ctrl-C would, and checks that it ended with status 0 (a sanitizer that found
        a fault ends it otherwise)."""
        if self.process.poll() is not None:
            return check(False, "the server had ended: status %s" % self.process.returncode)
        if wine:
            self.kill()
            return True
        status = self.end(signal.SIGTERM)
        return check(status == 0, "the server ended with status %s: %s" % (status, self.process.stderr.read()[-2000:]))
