#!/usr/bin/env python3
"""briefplay --watch in a real terminal: the bundled example's source is played while the test
saves it as editors do. A save by renaming a new file over the source shows at once at the same
page and time; a save with an error keeps the briefing on screen and shows its diagnostic on the
status line; the next good save shows again. Given a LAUNCHER (tests/without_inotify), briefplay
runs under it, where inotify cannot be had, and must see the same saves by looking at the file.

usage: playback_watch_tmux.py BRIEFPLAY EXAMPLE_SOURCE [LAUNCHER]"""
import os
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmux_screen  # noqa: E402
from editor_saves import line_of, save_by_rename, save_in_place  # noqa: E402

briefplay, example, *launcher = (os.path.abspath(a) for a in sys.argv[1:4])
# Wine's console reads no End from tmux: the Windows program under it steps to the page's end.
wine = os.environ.get("BRIEFING_WINE") == "1"
terminal = tmux_screen.session("briefplay-watch-test")
tmux, screen, wait_for, check, failures = (terminal.tmux, terminal.screen, terminal.wait_for, terminal.check,
                                           terminal.failures)

original = open(example, encoding="latin-1").read()
with tempfile.TemporaryDirectory(prefix="briefplay-watch-") as folder:
    source_path = os.path.join(folder, "mission.b")
    try:
        save_in_place(source_path, original)
        tmux("-f", "/dev/null", "new-session", "-d", "-s", "t", "-x", "80", "-y", "25", "-c", folder,
             "env LC_ALL=C.UTF-8 TERM=tmux-256color PS1='$ ' sh")
        wait_for("$")
        tmux("send-keys", "-t", "t", "-l", "%s --watch mission.b; echo status=$?" % " ".join(launcher + [briefplay]))
        tmux("send-keys", "-t", "t", "Enter")
        wait_for("page 1/3  0/400")
        if wine:
            for _ in range(20):
                if "page 1/3  400/400" in screen():
                    break
                tmux("send-keys", "-t", "t", "Right")
                wait_for("||", 1)
        else:
            tmux("send-keys", "-t", "t", "End")
        shown = wait_for("page 1/3  400/400")
        check("ed Leader" in shown, "the tag is not shown:\n" + shown)

        save_by_rename(source_path, original.replace("tag=Red Leader", "tag=Blue Leader"))
        shown = wait_for("lue Leader", 2)  # the box covers its first letter
        check("|| page 1/3  400/400" in shown, "the save moved the player:\n" + shown)

        broken = original.replace("tag=Red Leader", "tag=Blue Leader").replace("name=Red Leader", "nam=Red Leader", 1)
        save_in_place(source_path, broken)
        shown = wait_for("! mission.b:%d:" % line_of(broken, "nam="), 2)
        check("error: unknown key 'nam'" in shown, "the diagnostic is not on the status line:\n" + shown)
        check("lue Leader" in shown, "a broken save did not keep the briefing:\n" + shown)

        # A shorter page: the time is kept within it.
        save_by_rename(source_path, original.replace("end_cmds=400", "end_cmds=300", 1))
        shown = wait_for("page 1/3  300/300", 2)
        check("! mission.b" not in shown and "ed Leader" in shown, "the good save is not shown:\n" + shown)

        tmux("send-keys", "-t", "t", "q")
        wait_for("status=0")
    finally:
        terminal.close()
terminal.report()
