#!/usr/bin/env python3
"""The studio's server as a process: idle connections closed without stalling others, SIGTERM and
SIGINT ending it with status 0 (under Wine, Ctrl+C in its console), and a port in use told in one
line with status 1.

usage: studio_server.py BRIEFPLAY DREVOLT EXAMPLE_SOURCE"""
import os
import re
import signal
import socket
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from studio_fixture import briefplay, run  # noqa: E402
from studio_client import check, wine  # noqa: E402
import tmux_screen  # noqa: E402

IDLE_SECONDS = 5  # the server's idle timeout


def ended_by_ctrl_c(folder):
    """How the studio ends when Ctrl+C is typed in the console it runs in, as "status=N"."""
    terminal = tmux_screen.session("studio-ctrl-c")
    try:
        terminal.shell(folder, 100)
        terminal.type("%s --serve mission.b; echo status=$?" % briefplay)
        terminal.wait_for("token=", 10)
        terminal.tmux("send-keys", "-t", "t", "C-c")
        for _ in range(400):  # ten seconds at most
            found = re.search(r"status=\d+", terminal.screen())
            if found:
                return found.group(0)
            time.sleep(0.025)
        return None
    finally:
        terminal.close()


def test(here):
    s = here.start()
    other = here.start()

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

    if wine:
        for server in (s, other):
            server.kill()
        check(ended_by_ctrl_c(here.folder) == "status=0", "Ctrl+C in its console did not end it with status 0")
    else:
        for server, sig in ((s, signal.SIGTERM), (other, signal.SIGINT)):
            status = server.end(sig)
            check(status == 0, "%s ended it with status %s: %s" % (sig.name, status, server.process.stderr.read()))

    # At the port asked for, when one is.
    busy = socket.socket()
    busy.bind(("127.0.0.1", 0))
    busy.listen()
    taken = subprocess.run([briefplay, "--serve", "--port", str(busy.getsockname()[1]), "mission.b"], cwd=here.folder,
                           capture_output=True, text=True, timeout=10)
    busy.close()
    check(taken.returncode == 1 and taken.stderr.startswith("briefplay: cannot listen on 127.0.0.1:"),
          "a port in use: %d %r" % (taken.returncode, taken.stderr))


run(test)
