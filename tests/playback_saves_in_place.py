#!/usr/bin/env python3
"""briefplay --serve and --watch following a large source (1.6 MB) that is saved in place again
and again, as VS Code, nano and vim with backupcopy=yes save: the file truncated and written
anew, read by briefplay while it is half written. Neither may die; both end up showing the last
save (the end of page 1 tells which save it is), and the studio still answers. A file that never
holds still while it is read (one of /proc, whose size says 0) keeps the last good briefing on
show with a note, until a good save comes.

usage: playback_saves_in_place.py BRIEFPLAY MAKE_MISSION"""
import http.client
import os
import re
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmux_screen  # noqa: E402
from bounded_wait import until  # noqa: E402
from editor_saves import save_by_rename  # noqa: E402

briefplay, make_mission = (os.path.abspath(a) for a in sys.argv[1:3])
wine = os.environ.get("BRIEFING_WINE") == "1"
SAVES = 40
terminal = tmux_screen.session("briefplay-in-place")
check, failures = terminal.check, terminal.failures


def version(text, k):
    """The source as save k leaves it: page 1 ends at 9000 + k ticks."""
    return text.replace("end_cmds=9999", "end_cmds=%d" % (9000 + k), 1)


def save_in_place_slowly(path, data):
    """Truncated, then written in pieces, each its own write, so that a reader meets it half made."""
    fd = os.open(path, os.O_WRONLY | os.O_TRUNC)
    try:
        for at in range(0, len(data), 16384):
            os.write(fd, data[at:at + 16384])
    finally:
        os.close(fd)


def never_holding_still(path):
    """The source becomes a file whose every reading differs from what its size says."""
    link = path + ".link"
    os.symlink("/proc/self/status", link)
    os.rename(link, path)


def save_again_and_again(path, text):
    for k in range(1, SAVES + 1):
        save_in_place_slowly(path, version(text, k).encode("latin-1"))


with tempfile.TemporaryDirectory(prefix="briefplay-in-place-") as folder:
    source = os.path.join(folder, "mission.b")
    subprocess.run([make_mission, "source", "1600000", source], check=True, timeout=60)
    text = open(source, encoding="latin-1").read()
    check("end_cmds=9999" in text, "the generated source has no page ending at 9999")
    open(source, "w", encoding="latin-1").write(version(text, 0))

    # The studio. Its diagnostics (the generated source has many warnings) go to a file, which
    # never fills as a pipe would.
    told = open(os.path.join(folder, "told"), "w+")
    studio = subprocess.Popen([briefplay, "--serve", "mission.b"], cwd=folder, stdout=subprocess.PIPE,
                              stderr=told, stdin=subprocess.DEVNULL, text=True)
    try:
        found = re.fullmatch(r"http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]{32})", studio.stdout.readline().strip())
        check(found, "the studio gave no address")
        port, token = (int(found.group(1)), found.group(2)) if found else (0, "")

        def served(what):
            if studio.poll() is not None:
                return b""
            connection = http.client.HTTPConnection("127.0.0.1", port, timeout=10)
            connection.request("GET", what + "?token=" + token)
            body = connection.getresponse().read()
            connection.close()
            return body

        def served_end():
            body = served("/timeline.json")
            end = re.search(rb'"page": ?1, ?"kind": ?"[a-z]+", ?"view_coord_set": ?\d+, ?"end": ?(\d+)', body)
            return int(end.group(1)) if end else None

        check(served_end() == 9000, "the studio does not serve the first save: %r" % served_end())
        save_again_and_again(source, text)
        check(until(lambda: studio.poll() is not None or served_end() == 9000 + SAVES, 20) and studio.poll() is None,
              "the studio does not serve the last in-place save: status %r, end %r" % (studio.poll(), served_end()))
        never_holding_still(source)
        check(until(lambda: b"kept changing while it was read" in served("/page.json"), 10) and
              served_end() == 9000 + SAVES, "the studio does not keep the last save with a note: end %r" % served_end())
        save_by_rename(source, version(text, SAVES + 1))
        check(until(lambda: served_end() == 9000 + SAVES + 1, 20), "the studio does not serve the save after it")
    finally:
        if studio.poll() is None:
            studio.terminate()
        status = studio.wait(timeout=10)
        told.seek(0)
        # Under Wine a Windows program gets no POSIX signal: a terminated one ends as killed.
        check(status == 0 or (wine and status == -15), "the studio ended with status %r: %s" % (status, told.read()[-500:]))

    # The terminal.
    open(source, "w", encoding="latin-1").write(version(text, 0))
    try:
        terminal.shell(folder)
        terminal.type("%s --watch mission.b 2>/dev/null; echo status=$?" % briefplay)
        terminal.wait_for("page 1/250  0/9000", 20)
        save_again_and_again(source, text)
        terminal.wait_for("page 1/250  0/%d" % (9000 + SAVES), 20)
        never_holding_still(source)
        shown = terminal.wait_for("kept changing", 10)
        check("0/%d" % (9000 + SAVES) in shown, "the last save is not kept on screen:\n" + shown)
        save_by_rename(source, version(text, SAVES + 1))
        terminal.wait_for("page 1/250  0/%d" % (9000 + SAVES + 1), 20)
        terminal.tmux("send-keys", "-t", "t", "q")
        terminal.wait_for("status=0")
    finally:
        terminal.close()
terminal.report()
