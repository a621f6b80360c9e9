#!/usr/bin/env python3
"""Undo and redo in the studio: nothing to step through before an edit; each step writes back the
bytes before or after an edit made there, byte for byte; a save in the editor meanwhile is never
overwritten, by an edit or by an undo. Each refusal names its cause and the way on: after a change
outside the studio the history goes, and while a save does not read the edits wait for it to be
mended, told where.

usage: studio_history.py BRIEFPLAY DREVOLT EXAMPLE_SOURCE"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from editor_saves import line_of, save_in_place  # noqa: E402
from studio_fixture import bytes_of, run, shifted_on_page_one  # noqa: E402
from studio_client import check  # noqa: E402
from bounded_wait import until  # noqa: E402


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

    # An edit, then the file changed outside the studio once the page shows the edit: an undo
    # would undo that change too, so the history goes.
    check(until(lambda: s.etag() != etag, 5), "the save made meanwhile is not served")
    response, _ = s.post("/edit", {"edit": "tag", "number": 0, "text": "Red One"}, s.etag())
    check(response.status == 200, "an edit after the save made meanwhile: %d" % response.status)
    outside = bytes_of(here.source).decode("latin-1").replace("tag=Red One", "tag=Red 1")
    etag = s.etag()
    save_in_place(here.source, outside)
    check(until(lambda: s.etag() != etag, 5), "the change outside the studio is not served")
    for status, said in ((409, b"the file was changed outside the studio; its undo history is cleared"),
                         (400, b"nothing to undo")):
        response, said_back = s.post("/undo", {}, s.etag())
        check(response.status == status and said in said_back and bytes_of(here.source) == outside.encode("latin-1"),
              "an undo after a change outside the studio: %d %r" % (response.status, said_back))
    saved = outside

    # A save that does not read: the edits wait for it to be mended, and say where it is wrong.
    broken = saved.replace("name=Red Leader", "nam=Red Leader", 1)
    save_in_place(here.source, broken)
    at = b"mission.b:%d:" % line_of(broken, "nam=")
    check(until(lambda: at in s.request("/page.json")[1], 5), "the broken save is not told")
    response, said_back = s.post("/edit", shift, s.etag())
    check(response.status == 409 and bytes_of(here.source) == broken.encode("latin-1") and
          said_back.startswith(b"the source has an error at " + at) and
          said_back.rstrip().endswith(b"; mend it to edit here"), "an edit of a broken save: %d %r" % (
              response.status, said_back))


run(test)
