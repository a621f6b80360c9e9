"""An editor's side of the Language Server Protocol, for the tests and the benchmark that speak
to drevolt-lsp over its pipes as an editor does."""
import json
import queue
import subprocess
import threading


class editor:
    """The editor's side of the protocol: requests and notifications out, every message in."""

    def __init__(self, server_program):
        self.process = subprocess.Popen([server_program], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                        stderr=subprocess.PIPE)
        self.told = []  # the lines of its standard error, a sanitizer's report among them
        threading.Thread(target=lambda: self.told.extend(l.decode(errors="replace") for l in self.process.stderr),
                         daemon=True).start()
        self.inbox = queue.Queue()
        self.next_id = 0
        threading.Thread(target=self._read, daemon=True).start()

    def _read(self):
        out = self.process.stdout
        while True:
            length = None
            while True:
                line = out.readline()
                if not line:
                    return
                if line in (b"\r\n", b"\n"):
                    break
                if line.lower().startswith(b"content-length:"):
                    length = int(line.split(b":")[1])
            self.inbox.put(json.loads(out.read(length)))

    def send(self, message):
        body = json.dumps(dict(jsonrpc="2.0", **message)).encode()
        self.process.stdin.write(b"Content-Length: %d\r\n\r\n" % len(body) + body)
        self.process.stdin.flush()

    def notify(self, method, params):
        self.send({"method": method, "params": params})

    def ask(self, method, params):
        self.next_id += 1
        self.send({"id": self.next_id, "method": method, "params": params})
        return self.next_id

    def expect(self, wanted, seconds=10):
        """The first message for which `wanted` holds, within `seconds`; those before it dropped."""
        try:
            while True:
                m = self.inbox.get(timeout=seconds)
                if wanted(m):
                    return m
        except queue.Empty:
            return None

    def close(self):
        """Shutdown and exit: the server's status."""
        self.ask("shutdown", None)
        self.notify("exit", None)
        try:
            return self.process.wait(timeout=10)
        except subprocess.TimeoutExpired:
            self.process.kill()
            return None
