#!/usr/bin/env python3
"""The studio's server as a process: idle connections closed without stalling others, SIGTERM and
SIGINT ending it with status 0, and a port in use told in one line with status 1.

usage: studio_server.py BRIEFPLAY DREVOLT EXAMPLE_SOURCE"""
import os
import signal
import socket
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from studio_fixture import briefplay, run  # noqa: E402
from studio_client import check  # noqa: E402

IDLE_SECONDS = 5  # the server's idle timeout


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
