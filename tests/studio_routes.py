#!/usr/bin/env python3
"""The studio's routes: /timeline.json as --json prints it, with an ETag; edits refused with a
line saying why, or written back byte for byte over the save the page shows (If-Match) with the
new ETag, never over a read-only source; the layout of words in a panel; no editor to show a
line in; a briefing file played, not edited.

usage: studio_routes.py BRIEFPLAY DREVOLT EXAMPLE_SOURCE"""
import json
import os
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from editor_saves import save_in_place  # noqa: E402
from studio_client import check  # noqa: E402
from studio_fixture import bytes_of, drevolt, run, shifted_on_page_one  # noqa: E402


def test(here):
    printed = here.printed_json()
    crlf = here.original.replace("\n", "\r\n")
    save_in_place(here.source, crlf)
    s = here.start()

    # /timeline.json is what --json prints, with an ETag.
    response, served = s.request("/timeline.json")
    check(served == printed, "/timeline.json differs from --json")
    shown = response.getheader("ETag")
    check(shown and shown.startswith('"'), "no ETag: %r" % shown)
    response, _ = s.request("/timeline.json", headers={"If-None-Match": shown})
    check(response.status == 304, "If-None-Match gave %d" % response.status)

    shift = {"edit": "shift", "page": 1, "from": 40, "by": 20}
    for body, headers, status, said in (
            (shift, {"If-Match": None}, 428, b"If-Match"),
            (shift, {"If-Match": '"0000000000000000"'}, 412, b"saved since the page was shown"),
            ({"edit": "shift", "page": 1}, {}, 400, b'"from" must be a whole number'),
            ({"edit": "shift", "page": 1, "from": 40, "by": "2 s"}, {}, 400, b"is not a time in ticks or seconds"),
            ({"edit": "move", "page": 1, "index": 9, "x": "2s", "y": 0}, {}, 400, b'"x" must be a whole number'),
            ({"edit": "spin"}, {}, 400, b"unknown edit"),
            ({"edit": "time", "page": 1, "index": 3, "time": 500}, {}, 400, b"would come after command 4")):
        headers = {"Origin": "http://127.0.0.1:%d" % s.port, "If-Match": shown, **headers}
        response, said_back = s.request("/edit", headers={k: v for k, v in headers.items() if v is not None},
                                        method="POST", body=json.dumps(body).encode())
        check(response.status == status and said in said_back,
              "/edit %r %r: %d %r" % (body, headers, response.status, said_back))
    check(bytes_of(here.source) == crlf.encode("latin-1"), "a refused edit changed the source")

    response, answer = s.post("/edit", shift, shown)
    edited = shifted_on_page_one(crlf)
    check(response.status == 200 and bytes_of(here.source) == edited.encode("latin-1"),
          "the shift: %d %r" % (response.status, answer))
    after_shift = response.getheader("ETag")
    check(after_shift and after_shift != shown and json.loads(answer)["etag"] == after_shift == s.etag(),
          "the shift's new ETag: %r %r" % (after_shift, answer))
    response, _ = s.post("/edit", {"edit": "tag", "number": 1, "text": "Gold ^Two^"}, shown)
    check(response.status == 412, "an edit over a page that shows an older save: %d" % response.status)
    response, _ = s.post("/edit", {"edit": "tag", "number": 1, "text": "Gold ^Two^"}, after_shift)
    retagged = edited.replace("tag=Gold Wing", "tag=Gold ^Two^")
    check(response.status == 200 and bytes_of(here.source) == retagged.encode("latin-1"), "the tag: %d" % response.status)

    response, said_back = s.post("/layout", {"text": "A ^long^ line", "kind": "map", "slot": "main"}, None)
    laid = json.loads(said_back) if response.status == 200 else {}
    check(laid.get("columns", 0) > 0 and laid.get("broken") == [["A long line", "00111100000"]],
          "the layout: %d %r" % (response.status, said_back))

    # Without an editor there is none to show a line; a body that names nothing is refused first.
    for body, said in (({"page": 1, "index": 0}, b"no editor follows this studio"), ({"page": 1}, b"naming a command"),
                       ({"tag": "0"}, b"naming a command")):
        response, said_back = s.post("/reveal", body, None)
        check(response.status == 400 and said in said_back, "/reveal %r: %d %r" % (body, response.status, said_back))

    # A source its owner made read-only is not edited.
    before = bytes_of(here.source)
    os.chmod(here.source, 0o444)
    kept = here.start()
    response, said_back = kept.post("/edit", shift, kept.etag())
    check(response.status == 409 and said_back == b"mission.b is read-only; nothing was written\n" and
          bytes_of(here.source) == before, "an edit of a read-only source: %d %r" % (response.status, said_back))
    os.chmod(here.source, 0o644)

    # A briefing file is played, not edited.
    subprocess.run([drevolt, "-q", "-f", "-o", "mission.brf", "mission.b"], cwd=here.folder, check=True, timeout=10)
    played = here.start(played="mission.brf")
    response, said_back = played.post("/edit", shift, played.etag())
    check(response.status == 400 and b"only a source" in said_back, "an edit of a briefing file: %d %r" % (
        response.status, said_back))


run(test)
