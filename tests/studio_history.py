#!/usr/bin/env python3
"""Undo and redo in the studio: nothing to step through before an edit; each step writes back the
bytes before or after an edit made there, byte for byte; a save in the editor meanwhile is never
overwritten, by an edit or by an undo.

usage: studio_history.py BRIEFPLAY DREVOLT EXAMPLE_SOURCE"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from editor_saves import save_in_place  # noqa: E402
from studio_fixture import bytes_of, run, shifted_on_page_one  # noqa: E402
from studio_client import check  # noqa: E402


def test(here):
    crlf = here.original.replace("\n", "\r\n")
    save_in_place(here.source, crlf)
    s = here.start()
    for path, said in (("/undo", b"nothing to undo"), ("/redo", b"nothing to redo")):
        response, said_back = s.post(path, {}, s.etag())
        check(response.status == 400 and said in said_back, "%s: %d %r" % (path, response.status, said_back))

    shift = {"edit": "shift", "page": 1, "from": 40, "by": 20}
    edited = shifted_on_page_one(crlf)
    for body in (shift, {"edit": "tag", "number": 1, "text": "Gold ^Two^"}):
        response, answer = s.post("/edit", body, s.etag())
        check(response.status == 200, "the edit %r: %d %r" % (body, response.status, answer))
    for path, bytes_then in (("/undo", edited), ("/undo", crlf), ("/redo", edited)):
        response, answer = s.post(path, {}, s.etag())
        check(response.status == 200 and bytes_of(here.source) == bytes_then.encode("latin-1"),
              "%s: %d %r" % (path, response.status, answer))

    # A save in the editor meanwhile is never overwritten, by an edit or by an undo.
    saved = edited.replace("tag=Convoy", "tag=Fuel convoy")
    etag = s.etag()
    save_in_place(here.source, saved)
    for path, body in (("/edit", shift), ("/undo", {})):
        response, _ = s.post(path, body, etag)
        check(response.status == 412 and bytes_of(here.source) == saved.encode("latin-1"),
              "%s over a save made meanwhile: %d" % (path, response.status))


run(test)
