#!/usr/bin/env python3
"""briefplay --watch in a real terminal: the bundled example's source is played while the test
saves it as editors do. A save by renaming a new file over the source shows at once at the same
page and time; a save with an error keeps the briefing on screen and shows its diagnostic on the
status line; the next good save shows again.

usage: playback_watch_tmux.py BRIEFPLAY EXAMPLE_SOURCE"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

briefplay, example = (os.path.abspath(a) for a in sys.argv[1:3])
socket = "briefplay-watch-test-%d" % os.getpid()
failures = []


def tmux(*args):
    return subprocess.run(["tmux", "-L", socket, *args], capture_output=True, text=True).stdout


def screen():
    return tmux("capture-pane", "-p", "-t", "t")


def wait_for(text, seconds=5):
    """The screen once it shows `text`; a failure when it never does."""
    deadline = time.monotonic() + seconds
    while True:
        shown = screen()
        if text in shown or time.monotonic() > deadline:
            break
        time.sleep(0.025)
    if text not in shown:
        failures.append("never saw %r on the screen:\n%s" % (text, shown))
    return shown


def check(condition, what):
    if not condition:
        failures.append(what)


folder = tempfile.mkdtemp(prefix="briefplay-watch-")
source_path = os.path.join(folder, "mission.b")
original = open(example, encoding="latin-1").read()


def save_by_rename(text):
    """As editors that write a new file and rename it over the old one."""
    new = os.path.join(folder, ".mission.b.new")
    with open(new, "w", encoding="latin-1") as f:
        f.write(text)
    os.rename(new, source_path)


def save_in_place(text):
    with open(source_path, "w", encoding="latin-1") as f:
        f.write(text)


try:
    save_in_place(original)
    tmux("-f", "/dev/null", "new-session", "-d", "-s", "t", "-x", "80", "-y", "25", "-c", folder,
         "env LC_ALL=C.UTF-8 TERM=tmux-256color PS1='$ ' sh")
    wait_for("$")
    tmux("send-keys", "-t", "t", "-l", "%s --watch mission.b; echo status=$?" % briefplay)
    tmux("send-keys", "-t", "t", "Enter")
    wait_for("page 1/3  0/400")
    tmux("send-keys", "-t", "t", "End")
    shown = wait_for("page 1/3  400/400")
    check("ed Leader" in shown, "the tag is not shown:\n" + shown)

    save_by_rename(original.replace("tag=Red Leader", "tag=Blue Leader"))
    shown = wait_for("lue Leader", 2)  # the box covers its first letter
    check("|| page 1/3  400/400" in shown, "the save moved the player:\n" + shown)

    broken = original.replace("tag=Red Leader", "tag=Blue Leader").replace("name=Red Leader", "nam=Red Leader", 1)
    save_in_place(broken)
    line = broken.split("\n").index(next(l for l in broken.split("\n") if l.strip().startswith("nam="))) + 1
    shown = wait_for("! mission.b:%d:" % line, 2)
    check("error: unknown key 'nam'" in shown, "the diagnostic is not on the status line:\n" + shown)
    check("lue Leader" in shown, "a broken save did not keep the briefing:\n" + shown)

    # A shorter page: the time is kept within it.
    save_by_rename(original.replace("end_cmds=400", "end_cmds=300", 1))
    shown = wait_for("page 1/3  300/300", 2)
    check("! mission.b" not in shown and "ed Leader" in shown, "the good save is not shown:\n" + shown)

    tmux("send-keys", "-t", "t", "q")
    wait_for("status=0")
finally:
    tmux("kill-server")
    shutil.rmtree(folder, ignore_errors=True)

for f in failures:
    print("FAILED: " + f)
print("%d passed, %d failed" % (1 if not failures else 0, 1 if failures else 0))
sys.exit(1 if failures else 0)
