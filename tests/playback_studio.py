#!/usr/bin/env python3
"""briefplay --serve as a process, over real sockets on 127.0.0.1: the address it prints, the
token every request needs (in the query or a header, never in a cookie), the Host it answers to,
the body limit, idle connections closed without stalling others, /timeline.json as --json prints
it, one event per save, edits written back only over the save the page shows (If-Match, Origin,
undo and redo byte for byte), and SIGTERM and SIGINT ending it with status 0. Every wait is bounded.

usage: playback_studio.py BRIEFPLAY DREVOLT EXAMPLE_SOURCE"""
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from editor_saves import line_of, save_by_rename, save_in_place  # noqa: E402
from bounded_wait import until  # noqa: E402
from studio_client import check, report, studio  # noqa: E402

briefplay, drevolt, example = (os.path.abspath(a) for a in sys.argv[1:4])
IDLE_SECONDS = 5  # the server's idle timeout


folder = tempfile.mkdtemp(prefix="briefplay-studio-")
source = os.path.join(folder, "mission.b")
original = open(example, encoding="latin-1").read()
servers = []


try:
    shutil.copy(example, source)
    s = studio(briefplay, folder)
    servers.append(s)
    other = studio(briefplay, folder)
    servers.append(other)
    check(s.token != other.token, "two starts gave the same token")

    # The token: in the query, or in the header the page sends; nothing without it.
    response, _ = s.request("/", token=None)
    check(response.status == 403, "no token: %d" % response.status)
    response, _ = s.request("/?token=" + "0" * 32, token=None)
    check(response.status == 403, "a wrong token: %d" % response.status)
    response, page = s.request("/")
    check(response.status == 200 and page.startswith(b"<!DOCTYPE html>"), "the page: %d" % response.status)
    response, _ = s.request("/timeline.json", headers={"X-Briefplay-Token": s.token}, token=None)
    check(response.status == 200, "with the header: %d" % response.status)
    response, _ = s.request("/timeline.json", headers={"X-Briefplay-Token": other.token}, token=None)
    check(response.status == 403, "another server's token: %d" % response.status)

    # A page of another site that resolves its name to this address sends its own Host.
    response, _ = s.request("/", headers={"Host": "attacker.example:%d" % s.port})
    check(response.status == 403, "a foreign Host: %d" % response.status)
    response, _ = s.request("/", headers={"Origin": "http://attacker.example"})
    check(not any(k.lower().startswith("access-control") for k, _ in response.getheaders()),
          "CORS headers: %s" % response.getheaders())

    response, _ = s.request("/layout", method="POST", body=b"x" * (2 << 20),
                            headers={"Origin": "http://127.0.0.1:%d" % s.port})
    check(response.status == 413, "a body past 1 MB: %d" % response.status)

    # /timeline.json is what --json prints, with an ETag.
    printed = subprocess.run([briefplay, "--json", "mission.b"], cwd=folder, capture_output=True).stdout
    response, served = s.request("/timeline.json")
    check(served == printed, "/timeline.json differs from --json")
    etag = response.getheader("ETag")
    check(etag and etag.startswith('"'), "no ETag: %r" % etag)
    response, _ = s.request("/timeline.json", headers={"If-None-Match": etag})
    check(response.status == 304, "If-None-Match gave %d" % response.status)

    # Events: the version at once, then one a save.
    events = socket.create_connection(("127.0.0.1", s.port), timeout=10)
    events.sendall(("GET /events?token=%s HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n\r\n" % (s.token, s.port)).encode())
    received = b""

    def event_seen(version):
        global received
        if b"data: %d\n\n" % version in received:
            return True
        try:
            chunk = events.recv(65536)
        except socket.timeout:
            return False
        received += chunk
        return b"data: %d\n\n" % version in received

    check(until(lambda: event_seen(1), 5), "no first event: %r" % received)
    save_by_rename(source, original.replace("tag=Red Leader", "tag=Blue Leader"))
    check(until(lambda: event_seen(2), 5), "no event for a save by rename: %r" % received)
    response, served = s.request("/timeline.json")
    check(b"Blue Leader" in served and response.getheader("ETag") != etag, "the save is not served")
    good = served
    broken = original.replace("name=Red Leader", "nam=Red Leader\xe9", 1)  # a byte that is not UTF-8
    save_in_place(source, broken)
    check(until(lambda: event_seen(3), 5), "no event for a broken save: %r" % received)
    _, served = s.request("/timeline.json")
    check(served == good, "a broken save replaced the briefing")
    _, data = s.request("/page.json")
    check(b"mission.b:%d:" % line_of(broken, "nam=") in data, "the diagnostic is not in the page's data")
    events.close()

    # Edits: from the page's own origin, over the save the page shows, written byte for byte.
    def post(server, path, body, etag, origin=None):
        headers = {"Origin": origin or "http://127.0.0.1:%d" % server.port}
        if etag is not None:
            headers["If-Match"] = etag
        return server.request(path, headers=headers, method="POST", body=json.dumps(body).encode())

    def current_etag(server):
        return server.request("/timeline.json")[0].getheader("ETag")

    crlf = original.replace("\n", "\r\n")
    save_by_rename(source, crlf)
    check(until(lambda: s.request("/timeline.json")[1] == printed, 5), "the mended save is not served")
    shown = current_etag(s)
    shift = {"edit": "shift", "page": 1, "from": 40, "by": 20}
    for path, body, headers, status, said in (
            ("/edit", shift, {"Origin": "http://attacker.example"}, 403, b"Origin"),
            ("/edit", shift, {"Origin": None}, 403, b"Origin"),
            ("/edit", shift, {"If-Match": None}, 428, b"If-Match"),
            ("/edit", shift, {"If-Match": '"0000000000000000"'}, 412, b"saved since the page was shown"),
            ("/edit", {"edit": "shift", "page": 1}, {}, 400, b'"from" must be a whole number'),
            ("/edit", {"edit": "shift", "page": 1, "from": 40, "by": "2 s"}, {}, 400, b"is not a time in ticks or seconds"),
            ("/edit", {"edit": "move", "page": 1, "index": 9, "x": "2s", "y": 0}, {}, 400, b'"x" must be a whole number'),
            ("/edit", {"edit": "spin"}, {}, 400, b"unknown edit"),
            ("/edit", {"edit": "time", "page": 1, "index": 3, "time": 500}, {}, 400, b"would come after command 4"),
            ("/undo", {}, {}, 400, b"nothing to undo"),
            ("/redo", {}, {}, 400, b"nothing to redo")):
        headers = {"Origin": "http://127.0.0.1:%d" % s.port, "If-Match": shown, **headers}
        response, said_back = s.request(path, headers={k: v for k, v in headers.items() if v is not None}, method="POST",
                                        body=json.dumps(body).encode())
        check(response.status == status and said in said_back,
              "%s %r %r: %d %r" % (path, body, headers, response.status, said_back))
    response, _ = s.request("/edit", method="POST", body=json.dumps(shift).encode(), token=None,
                            headers={"Origin": "http://127.0.0.1:%d" % s.port, "If-Match": shown})
    check(response.status == 403, "an edit without the token: %d" % response.status)
    check(open(source, "rb").read() == crlf.encode("latin-1"), "a refused edit changed the source")

    response, answer = post(s, "/edit", shift, shown)
    edited = crlf
    for was, now in (("a_id=40 0", "a_id=60 0"), ("b_id=40 1", "b_id=60 1"), ("a_tag=40 0", "a_tag=60 0"),
                     ("b_tag=40 1", "b_tag=60 1"), ("end_cmds=400", "end_cmds=420")):
        edited = edited.replace(was, now, 1)  # page 1's, the first
    check(response.status == 200 and open(source, "rb").read() == edited.encode("latin-1"),
          "the shift: %d %r" % (response.status, answer))
    after_shift = response.getheader("ETag")
    check(after_shift and after_shift != shown and json.loads(answer)["etag"] == after_shift == current_etag(s),
          "the shift's new ETag: %r %r" % (after_shift, answer))
    response, _ = post(s, "/edit", {"edit": "tag", "number": 1, "text": "Gold ^Two^"}, shown)
    check(response.status == 412, "an edit over a page that shows an older save: %d" % response.status)
    response, _ = post(s, "/edit", {"edit": "tag", "number": 1, "text": "Gold ^Two^"}, after_shift)
    retagged = edited.replace("tag=Gold Wing", "tag=Gold ^Two^")
    check(response.status == 200 and open(source, "rb").read() == retagged.encode("latin-1"), "the tag: %d" % response.status)
    for path, bytes_then in (("/undo", edited), ("/undo", crlf), ("/redo", edited)):
        response, answer = post(s, path, {}, current_etag(s))
        check(response.status == 200 and open(source, "rb").read() == bytes_then.encode("latin-1"),
              "%s: %d %r" % (path, response.status, answer))

    # A save in the editor meanwhile is never overwritten, by an edit or by an undo.
    saved = edited.replace("tag=Convoy", "tag=Fuel convoy")
    etag = current_etag(s)
    save_in_place(source, saved)
    for path, body in (("/edit", shift), ("/undo", {})):
        response, _ = post(s, path, body, etag)
        check(response.status == 412 and open(source, "rb").read() == saved.encode("latin-1"),
              "%s over a save made meanwhile: %d" % (path, response.status))
    # Each refusal names its cause and the way on. The file changed outside the studio: an undo
    # would undo that too, so the history goes.
    check(until(lambda: current_etag(s) != etag, 5), "the save made meanwhile is not served")
    for status, said in ((409, b"the file was changed outside the studio; its undo history is cleared"),
                         (400, b"nothing to undo")):
        response, said_back = post(s, "/undo", {}, current_etag(s))
        check(response.status == status and said in said_back and open(source, "rb").read() == saved.encode("latin-1"),
              "an undo after a change outside the studio: %d %r" % (response.status, said_back))
    # A save that does not read: the edits wait for it to be mended, and say where it is wrong.
    broken = saved.replace("name=Red Leader", "nam=Red Leader", 1)
    save_in_place(source, broken)
    check(until(lambda: b"error" in s.request("/page.json")[1], 5), "the broken save is not told")
    response, said_back = post(s, "/edit", shift, current_etag(s))
    check(response.status == 409 and open(source, "rb").read() == broken.encode("latin-1") and
          said_back.startswith(b"the source has an error at mission.b:%d:" % line_of(broken, "nam=")) and
          said_back.rstrip().endswith(b"; mend it to edit here"), "an edit of a broken save: %d %r" % (
              response.status, said_back))
    response, said_back = post(s, "/layout", {"text": "A ^long^ line", "kind": "map", "slot": "main"}, None)
    laid = json.loads(said_back) if response.status == 200 else {}
    check(laid.get("columns", 0) > 0 and laid.get("broken") == [["A long line", "00111100000"]],
          "the layout: %d %r" % (response.status, said_back))

    # Words that are not UTF-8 reach the page as null, which it will not edit: the characters it
    # would show for those bytes would be written back in their place.
    save_in_place(source, saved.replace("tag=Fuel convoy", "tag=Fuel convoy\xe9"))

    def tags_on_the_page():
        words = json.loads(s.request("/page.json")[1]).get("words") or {}
        return words.get("tags") if None in (words.get("tags") or []) else None
    tags = until(tags_on_the_page, 5) or []
    check(tags.count(None) == 1 and "Gold Wing" in tags, "the words on the page: %r" % tags)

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
    save_by_rename(source, original)
    busy = socket.socket()
    busy.bind(("127.0.0.1", 0))
    busy.listen()
    taken = subprocess.run([briefplay, "--serve", "--port", str(busy.getsockname()[1]), "mission.b"], cwd=folder,
                           capture_output=True, text=True, timeout=10)
    busy.close()
    check(taken.returncode == 1 and taken.stderr.startswith("briefplay: cannot listen on 127.0.0.1:"),
          "a port in use: %d %r" % (taken.returncode, taken.stderr))

    # A briefing file is played, not edited.
    subprocess.run([drevolt, "-q", "-f", "-o", "mission.brf", "mission.b"], cwd=folder, check=True, timeout=10)
    played = studio(briefplay, folder, played="mission.brf")
    servers.append(played)
    response, said_back = post(played, "/edit", shift, current_etag(played))
    check(response.status == 400 and b"only a source" in said_back, "an edit of a briefing file: %d %r" % (
        response.status, said_back))
finally:
    for server in servers:
        if server.process.poll() is None:
            server.process.kill()
            server.process.wait()
    shutil.rmtree(folder, ignore_errors=True)

sys.exit(report())
