#!/usr/bin/env python3
"""The studio's event stream: the version shown at once, then an event for each save (saves close
together may share one), whether the save plays or not.

usage: studio_events.py BRIEFPLAY DREVOLT EXAMPLE_SOURCE"""
import os
import re
import socket
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from editor_saves import save_by_rename, save_in_place  # noqa: E402
from studio_fixture import run  # noqa: E402
from studio_client import check  # noqa: E402
from bounded_wait import until  # noqa: E402


def test(here):
    s = here.start()
    events = socket.create_connection(("127.0.0.1", s.port), timeout=10)
    events.sendall(("GET /events?token=%s HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n\r\n" % (s.token, s.port)).encode())
    received = [b""]

    # The latest version an event named, once one came past `seen`: saves that follow closely
    # may be told as one event, the version the page is to show.
    def event_past(seen):
        def latest():
            versions = [int(v) for v in re.findall(rb"data: (\d+)\n\n", received[0])]
            return max(versions) if versions and max(versions) > seen else None
        if latest() is None:
            try:
                received[0] += events.recv(65536)
            except socket.timeout:
                pass
        return latest()

    try:
        first = until(lambda: event_past(0), 5)
        check(first == 1, "the first event is not version 1: %r" % received[0])
        save_by_rename(here.source, here.original.replace("tag=Red Leader", "tag=Blue Leader"))
        renamed = until(lambda: event_past(first or 1), 5)
        check(renamed, "no event for a save by rename: %r" % received[0])
        save_in_place(here.source, here.original.replace("name=Red Leader", "nam=Red Leader\xe9", 1))
        check(until(lambda: event_past(renamed or 2), 5), "no event for a broken save: %r" % received[0])
    finally:
        events.close()


run(test)
