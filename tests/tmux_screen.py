"""A terminal of the test's own: tmux on a private socket, its screen read back, and the
failures a test gathers while it waits for what it expects to see."""
import os
import subprocess
import sys
import time


class session:
    def __init__(self, name):
        self.socket = "%s-%d" % (name, os.getpid())
        self.failures = []

    def tmux(self, *args):
        return subprocess.run(["tmux", "-L", self.socket, *args], capture_output=True, text=True).stdout

    def shell(self, folder, columns=80, rows=25):
        """A shell at `folder` on a terminal of that size, once its prompt ("$ ") shows."""
        self.tmux("-f", "/dev/null", "new-session", "-d", "-s", "t", "-x", str(columns), "-y", str(rows), "-c", folder,
                  "env LC_ALL=C.UTF-8 TERM=tmux-256color PS1='$ ' sh")
        self.wait_for("$")

    def type(self, line):
        """Types the line and Enter."""
        self.tmux("send-keys", "-t", "t", "-l", line)
        self.tmux("send-keys", "-t", "t", "Enter")

    def screen(self):
        return self.tmux("capture-pane", "-p", "-t", "t")

    def wait_for(self, text, seconds=5):
        """The screen once it shows `text`; a failure when it never does."""
        deadline = time.monotonic() + seconds
        while True:
            shown = self.screen()
            if text in shown or time.monotonic() > deadline:
                break
            time.sleep(0.025)
        if text not in shown:
            self.failures.append("never saw %r on the screen:\n%s" % (text, shown))
        return shown

    def check(self, condition, what):
        if not condition:
            self.failures.append(what)

    def close(self):
        self.tmux("kill-server")

    def report(self):
        """Tells the failures and exits with the test's status."""
        for f in self.failures:
            print("FAILED: " + f)
        print("%d passed, %d failed" % (0 if self.failures else 1, 1 if self.failures else 0))
        sys.exit(1 if self.failures else 0)
