#!/usr/bin/env python3
"""briefplay --serve attacked as a process over real sockets on 127.0.0.1: tokens that are almost
the token, a token in a cookie, framing, bodies at and past the limit (sized and chunked), JSON of
the wrong shape for every route and field, redo and concurrent edits, clients that trickle their
headers, and another program saving the source while the studio writes it. Every loop is
bounded in count and time.

usage: studio_attacks.py BRIEFPLAY EXAMPLE_SOURCE [PART...]
PART: admission, json, bodies, history, slow, race (all when none is given)"""
import json
import os
import random
import select
import shutil
import socket
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from editor_saves import save_by_rename, save_in_place  # noqa: E402
from bounded_wait import until  # noqa: E402
from studio_client import TOKEN_HEADER, check, report, studio  # noqa: E402

briefplay, example = (os.path.abspath(a) for a in sys.argv[1:3])
parts = set(sys.argv[3:]) or {"admission", "json", "bodies", "history", "slow", "race"}
MB = 1 << 20
original = open(example, encoding="latin-1").read()


def raw(s, head, body=b"", seconds=10):
    """Sends bytes as they are and reads the answer until the server closes or has sent one whole
    answer: (status, headers as a lower-case dict, body)."""
    connection = socket.create_connection(("127.0.0.1", s.port), timeout=seconds)
    try:
        connection.sendall(head.encode() + body)
        got = b""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if b"\r\n\r\n" in got:
                top, rest = got.split(b"\r\n\r\n", 1)
                fields = dict(line.split(": ", 1) for line in top.decode().split("\r\n")[1:])
                fields = {k.lower(): v for k, v in fields.items()}
                if len(rest) >= int(fields.get("content-length", "0")):
                    return int(top.split()[1]), fields, rest
            try:
                chunk = connection.recv(65536)
            except (socket.timeout, ConnectionResetError):
                break
            if not chunk:
                break
            got += chunk
        return (int(got.split()[1]) if got.startswith(b"HTTP/") else 0), {}, got
    finally:
        connection.close()


def head_of(s, method, path, *headers):
    return "%s %s HTTP/1.1\r\nHost: 127.0.0.1:%d\r\n%s\r\n" % (method, path, s.port, "".join(h + "\r\n" for h in headers))


def admission(s, other):
    # The token, nowhere but in the query or the header, whole and exact.
    for what, path, headers, status in (
            ("the query", "/timeline.json?token=" + s.token, {}, 200),
            ("the header", "/timeline.json", {TOKEN_HEADER: s.token}, 200),
            ("no token", "/timeline.json", {}, 403),
            ("an empty query token", "/timeline.json?token=", {}, 403),
            ("an empty header", "/timeline.json", {TOKEN_HEADER: ""}, 403),
            ("the first 8 characters", "/timeline.json?token=" + s.token[:8], {}, 403),
            ("the first 8 in the header", "/timeline.json", {TOKEN_HEADER: s.token[:8]}, 403),
            ("all but the last", "/timeline.json", {TOKEN_HEADER: s.token[:-1]}, 403),
            ("one character more", "/timeline.json", {TOKEN_HEADER: s.token + "0"}, 403),
            ("another server's", "/timeline.json", {TOKEN_HEADER: other.token}, 403),
            ("a cookie", "/timeline.json", {"Cookie": "briefplay_token=" + s.token}, 403),
            ("an empty cookie", "/timeline.json", {"Cookie": "briefplay_token="}, 403)):
        response, said = s.request(path, headers=headers, token=None)
        check(response.status == status, "the token in %s: %d %r" % (what, response.status, said))
        check(response.status == 200 or said.endswith(b"\n") and said.count(b"\n") == 1,
              "a refusal is not one line: %r" % said)

    # The page sets no cookie, is never framed, and runs only its own script.
    response, page = s.request("/", token="query")
    check(response.status == 200 and response.getheader("Set-Cookie") is None,
          "the page: %d, cookie %r" % (response.status, response.getheader("Set-Cookie")))
    check(response.getheader("X-Frame-Options") == "DENY", "X-Frame-Options: %r" % response.getheader("X-Frame-Options"))
    policy = response.getheader("Content-Security-Policy") or ""
    check("frame-ancestors 'none'" in policy, "the page's policy: %r" % policy)
    nonce = policy.split("'nonce-", 1)[1].split("'", 1)[0] if "'nonce-" in policy else None
    check(nonce and ('<script nonce="%s">' % nonce).encode() in page, "the page's script is not the policy's: %r" % policy)
    again = s.request("/", token="query")[0].getheader("Content-Security-Policy") or ""
    check(again != policy, "two pages had the same script nonce")
    for path in ("/timeline.json", "/page.json", "/nowhere"):
        response, _ = s.request(path)
        check(response.getheader("X-Frame-Options") == "DENY" and
              "frame-ancestors 'none'" in (response.getheader("Content-Security-Policy") or ""),
              "%s may be framed: %s" % (path, response.getheaders()))
    # A request without the token is answered as soon as its head is in: its body never waited for.
    status, _, _ = raw(s, head_of(s, "POST", "/edit", "Content-Length: 1000"), seconds=3)
    check(status == 403, "a body without the token was waited for: %d" % status)


def wrong_json(s):
    # Every route by every field of a wrong type: 400, with the field named (as the JSON names it,
    # or as the edit's usage does).
    wrong = [("a string", "seven"), ("a float", 1.5), ("a huge number", 1e30), ("past a long", 1 << 63), ("null", None),
             ("a list", [1]), ("an object", {}), ("true", True)]
    edits = {"shift": ["page", "from", "by"], "time": ["page", "index", "time"], "move": ["page", "index", "x", "y"],
             "set": ["page", "index", "command"], "insert": ["page", "index", "command"], "delete": ["page", "index"],
             "tag": ["number", "text"], "text": ["number", "text"]}
    strings = {"command", "text", "kind", "slot"}
    cases = []
    for name, names in edits.items():
        good = {n: ("a_id=20 0" if n == "command" else "Gold" if n == "text" else 1) for n in names}
        for field in names:
            for what, value in wrong:
                if field in strings and isinstance(value, str):
                    continue
                cases.append(("/edit", {"edit": name, **good, field: value}, field, "%s %s as %s" % (name, field, what)))
    for what, value in wrong:
        if not isinstance(value, str):
            cases.append(("/edit", {"edit": value, "page": 1}, "edit", "the edit's name as %s" % what))
    good_layout = {"text": "A line", "kind": "map", "slot": "main"}
    for field in good_layout:
        for what, value in wrong:
            if not isinstance(value, str):
                cases.append(("/layout", {**good_layout, field: value}, field, "layout %s as %s" % (field, what)))
    cases += [("/layout", {**good_layout, "kind": "sideways"}, "kind", "layout kind unknown"),
              ("/layout", {**good_layout, "slot": "footer"}, "slot", "layout slot unknown")]
    for path in ("/edit", "/layout", "/undo", "/redo"):
        for what, body in (("not JSON", b"{"), ("a list", b"[]"), ("a number", b"7"), ("text", b"undo")):
            cases.append((path, body, None, "%s with %s" % (path, what)))
    etag = s.etag()
    before = open(os.path.join(s.folder, "mission.b"), "rb").read()
    for path, body, field, what in cases:
        response, said = s.post(path, body, etag)
        check(response.status == 400 and said.endswith(b"\n") and said.count(b"\n") == 1 and
              (field is None or ('"%s"' % field).encode() in said or (" %s " % field.upper()).encode() in said),
              "%s: %d %r" % (what, response.status, said))
    check(open(os.path.join(s.folder, "mission.b"), "rb").read() == before, "a refused edit changed the source")


def bodies(s):
    # The limit is 1 MB exactly, sized or chunked.
    text = json.dumps({"text": ""})
    at_limit = json.dumps({"text": "x" * (MB - len(text))}).encode()
    check(len(at_limit) == MB, "the fixture is not 1 MB")
    for what, body, status in (("1 MB", at_limit, 200), ("1 MB and a byte", at_limit + b" ", 413)):
        response, said = s.post("/layout", body)
        check(response.status == status, "a body of %s: %d %r" % (what, response.status, said[:100]))
        chunks = b"".join(b"%x\r\n%s\r\n" % (len(body[k:k + 65536]), body[k:k + 65536]) for k in range(0, len(body), 65536))
        status_got, _, said = raw(s, head_of(s, "POST", "/layout?token=" + s.token, "Origin: " + s.origin,
                                             "Transfer-Encoding: chunked"), chunks + b"0\r\n\r\n")
        check(status_got == status, "a chunked body of %s: %d %r" % (what, status_got, said[:100]))

    # A chunked body past the limit is refused as it arrives, and the server hardly grows.
    before = s.status("VmHWM") // 1024
    connection = socket.create_connection(("127.0.0.1", s.port), timeout=10)
    connection.sendall(head_of(s, "POST", "/layout?token=" + s.token, "Origin: " + s.origin,
                               "Transfer-Encoding: chunked").encode())
    chunk = b"10000\r\n" + b"x" * 65536 + b"\r\n"
    sent, answer = 0, b""
    try:
        while sent < 64 * MB and not answer:
            connection.sendall(chunk)
            sent += 65536
            if select.select([connection], [], [], 0)[0]:
                answer = connection.recv(4096)
        if not answer and select.select([connection], [], [], 5)[0]:
            answer = connection.recv(4096)
    except (BrokenPipeError, ConnectionResetError):
        if select.select([connection], [], [], 0)[0]:
            try:
                answer = connection.recv(4096)
            except ConnectionResetError:
                pass
    connection.close()
    check(answer.startswith(b"HTTP/1.1 413"), "a chunked body past 1 MB: %r after %d MB" % (answer[:60], sent // MB))
    check(sent <= 16 * MB, "the chunks were taken up to %d MB before the refusal" % (sent // MB))
    peak = s.status("VmHWM") // 1024
    check(peak - before <= 16, "the server grew from %d MB to %d MB" % (before, peak))


def history(s):
    source = os.path.join(s.folder, "mission.b")
    held = lambda: open(source, "rb").read()  # noqa: E731
    base = held()
    # Redo is counted: two edits, both undone, both redone, and then nothing left to redo.
    response, _ = s.post("/edit", {"edit": "tag", "number": 0, "text": "First"}, s.etag())
    first = held()
    response, _ = s.post("/edit", {"edit": "tag", "number": 0, "text": "Second"}, s.etag())
    second = held()
    check(first != base and second != first, "the edits were not made")
    for path, then in (("/undo", first), ("/undo", base), ("/redo", first), ("/redo", second)):
        response, said = s.post(path, {}, s.etag())
        check(response.status == 200 and held() == then, "%s: %d %r" % (path, response.status, said))
    response, said = s.post("/redo", {}, s.etag())
    check(response.status == 400 and b"nothing to redo" in said and held() == second,
          "a redo past the last: %d %r" % (response.status, said))

    # Edits sent at once over the same save: one is written, every other refused, and undo
    # takes the one back.
    etag = s.etag()
    answers = []

    def one(k):
        answers.append(s.post("/edit", {"edit": "tag", "number": 1, "text": "Racer %d" % k}, etag)[0].status)
    racers = [threading.Thread(target=one, args=(k,)) for k in range(8)]
    for r in racers:
        r.start()
    for r in racers:
        r.join(30)
    check(sorted(answers) == [200] + [412] * 7, "edits at once: %s" % sorted(answers))
    response, _ = s.post("/undo", {}, s.etag())
    check(response.status == 200 and held() == second, "the undo after edits at once: %d" % response.status)

    # An edit is shown once, as it was written: the watcher that sees the file change does not
    # read it again.
    version = lambda: json.loads(s.request("/page.json")[1])["version"]  # noqa: E731
    before = version()
    response, _ = s.post("/edit", {"edit": "tag", "number": 1, "text": "Once"}, s.etag())
    check(response.status == 200 and version() == before + 1, "the edit: %d" % response.status)
    time.sleep(1)  # the watcher's turn, were it to show the save again
    check(version() == before + 1, "the edit was shown %d times" % (version() - before))

    # The bytes shown before a broken save, saved again, are read again: the broken save's
    # diagnostics go.
    mended = held()
    save_in_place(source, mended.decode("latin-1").replace("name=Red Leader", "nam=Red Leader", 1))
    check(until(lambda: json.loads(s.request("/page.json")[1])["diagnostics"], 5), "the broken save is not told")
    save_by_rename(source, mended.decode("latin-1"))
    check(until(lambda: not json.loads(s.request("/page.json")[1])["diagnostics"], 5),
          "the bytes saved again still show the broken save's diagnostics")


def slow(s):
    # 200 connections that trickle their headers a byte every 2 s: the user is answered, no
    # thread is held for them, and each is closed at its deadline.
    tricklers = []
    for _ in range(200):
        c = socket.create_connection(("127.0.0.1", s.port), timeout=5)
        c.sendall(("GET /timeline.json HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nX-" % s.port).encode())
        tricklers.append(c)
    started = time.monotonic()
    answered = closed = 0
    threads = 0
    for round_ in range(5):
        for c in tricklers:
            try:
                c.sendall(b"a")
            except OSError:
                pass
        if round_ in (0, 1):
            try:
                response, _ = s.request("/timeline.json", timeout=5)
                answered += response.status == 200
                response, _ = s.request("/timeline.json", token=None, timeout=5)
                answered += response.status == 403
            except OSError as e:
                check(False, "the user was not answered beside trickling clients: %s" % e)
            threads = max(threads, s.status("Threads"))
        time.sleep(max(0.0, started + 2 * (round_ + 1) - time.monotonic()))
    check(answered == 4, "the user's requests beside trickling clients: %d of 4 answered" % answered)
    check(threads <= 4, "the server runs %d threads" % threads)
    for c in tricklers:
        c.setblocking(False)
        try:
            closed += c.recv(1) == b""
        except BlockingIOError:
            pass
        except OSError:
            closed += 1
        c.close()
    check(closed == len(tricklers), "%d of %d trickling clients were closed at their deadline" % (closed, len(tricklers)))


def race(s):
    # Another program saves the source while the studio writes an edit over it: its save is never
    # lost, and a lost race is told in one line. Notes after :efile make the file large enough
    # that its reads and writes take a while.
    source = os.path.join(s.folder, "mission.b")
    notes = "notes that are never read\n" * (1 << 16)
    lost = statuses = 0
    told = set()
    rng = random.Random(25)
    took = 0.02
    for trial in range(150):
        base = original.replace("tag=Convoy", "tag=Convoy %d" % trial) + notes
        etag = s.etag()
        save_by_rename(source, base)
        if not until(lambda: s.etag() != etag, 5):
            check(False, "trial %d: the save was never shown" % trial)
            break
        etag = s.etag()
        theirs = base.replace("tag=Gold Wing", "tag=Gold Wing %d" % trial)
        # The other save lands anywhere in the time an edit takes.
        pause = rng.uniform(0, took)
        in_place = trial % 2 == 1

        def writer():
            time.sleep(pause)
            (save_in_place if in_place else save_by_rename)(source, theirs)
        other = threading.Thread(target=writer)
        other.start()
        began = time.monotonic()
        response, said = s.post("/edit", {"edit": "shift", "page": 1, "from": 40, "by": 20}, etag)
        took = max(took, time.monotonic() - began)
        other.join(10)
        statuses += response.status in (200, 412)
        if response.status == 412:
            told.add(said)
        lost += open(source, encoding="latin-1").read() != theirs
    check(lost == 0, "%d of 150 saves by another program were lost" % lost)
    check(statuses == 150, "%d of 150 edits answered 200 or 412" % statuses)
    check(all(t.endswith(b"\n") and t.count(b"\n") == 1 for t in told), "a lost race is not one line: %r" % told)


folder = tempfile.mkdtemp(prefix="briefplay-studio-attacks-")
servers = []
try:
    shutil.copy(example, os.path.join(folder, "mission.b"))

    def started():
        s = studio(briefplay, folder)
        s.folder = folder
        servers.append(s)
        return s
    s = started()
    for part, run in (("admission", lambda: admission(s, started())), ("json", lambda: wrong_json(s)),
                      ("bodies", lambda: bodies(s)), ("history", lambda: history(s)), ("slow", lambda: slow(s)),
                      ("race", lambda: race(s))):
        if part in parts:
            try:
                run()
            except Exception as e:  # a broken exchange is a failure, said plainly
                check(False, "%s: %s: %s" % (part, type(e).__name__, e))
    for server in servers:
        server.ended_well()
finally:
    for server in servers:
        server.kill()
    shutil.rmtree(folder, ignore_errors=True)
sys.exit(report())
