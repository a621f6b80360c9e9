#!/usr/bin/env python3
"""briefplay in a real terminal: tmux types the keys and reads the screen back. It plays the
bundled example, steps, pauses, changes page, shows a larger map in a larger terminal, quits, and
the shell's screen must be back as it was. With the map's bottom panel moved low, the notice row
tells what --json tells.

usage: playback_tmux.py BRIEFPLAY DREVOLT EXAMPLE_SOURCE"""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmux_screen  # noqa: E402

briefplay, drevolt, example = (os.path.abspath(a) for a in sys.argv[1:4])
# The Windows programs under Wine draw through Wine's console, which shows them on the terminal
# without its alternate screen, tells no resize and reads neither Home nor End from tmux: what
# only those can show is left out there.
wine = os.environ.get("BRIEFING_WINE") == "1"
terminal = tmux_screen.session("briefplay-test")
tmux, screen, wait_for, check, failures = (terminal.tmux, terminal.screen, terminal.wait_for, terminal.check,
                                           terminal.failures)


def star_destroyer(shown):
    """Where the map's star destroyer stands, its column and row from 0; None when it is not shown."""
    for row, line in enumerate(shown.split("\n")):
        found = re.search(r"(?<![^ ])D(?![^ ])", line)
        if found:
            return found.start(), row
    return None


folder = tempfile.mkdtemp(prefix="briefplay-tmux-")
try:
    shutil.copy(example, os.path.join(folder, "mission.b"))
    subprocess.run([drevolt, "mission.b"], cwd=folder, check=True, capture_output=True)
    tmux("-f", "/dev/null", "new-session", "-d", "-s", "t", "-x", "80", "-y", "25", "-c", folder,
         "env LC_ALL=C.UTF-8 TERM=tmux-256color PS1='$ ' sh")
    wait_for("$")
    tmux("send-keys", "-t", "t", "-l", "echo before-marker; %s mission.bRF; echo status=$?" % briefplay)
    tmux("send-keys", "-t", "t", "Enter")
    shown = wait_for("page 1/3  0/400")
    check("OPERATION NIGHTFALL" in shown, "the first header is not shown:\n" + shown)
    check(wine or tmux("display-message", "-p", "-t", "t", "#{alternate_on}") == "1\n", "not on the alternate screen")

    tmux("send-keys", "-t", "t", "Right")  # a step never starts play
    shown = wait_for("|| page 1/3  40/400")
    check("ed Leader" in shown and "Gold Wing" in shown, "the tags at 40 are missing:\n" + shown)
    time.sleep(0.3)
    check("|| page 1/3  40/400" in screen(), "a step started play:\n" + screen())

    tmux("send-keys", "-t", "t", "Space")
    shown = wait_for("> page 1/3", 3)
    for _ in range(200):  # playing: the time moves on past 40
        moved = re.search(r"> page 1/3  (\d+)/400", screen())
        if moved and int(moved.group(1)) > 40:
            break
        time.sleep(0.025)
    check(moved and int(moved.group(1)) > 40, "playing did not move the time on:\n" + screen())
    # A key pressed while playing is seen by the look for waiting keys and kept for the read
    # that follows: this one Space pauses.
    tmux("send-keys", "-t", "t", "Space")
    wait_for("|| page 1/3")
    tmux("send-keys", "-t", "t", "Down")
    shown = wait_for("page 2/3  0/350")
    check("THE CONVOY" in shown, "page 2's header is missing:\n" + shown)
    if not wine:
        tmux("send-keys", "-t", "t", "End")
        destroyer_80 = star_destroyer(wait_for("page 2/3  350/350"))
        # A resize redraws: too small, a request to grow; large again, the briefing as it stood.
        tmux("resize-window", "-t", "t", "-x", "60", "-y", "20")
        wait_for("Please make the terminal at least 80 columns")
        tmux("resize-window", "-t", "t", "-x", "100", "-y", "30")
        shown = wait_for("page 2/3  350/350")
        check("THE CONVOY" in shown, "the briefing was not drawn again:\n" + shown)
        # A larger terminal shows a larger map: the frame fills it, the status line at its foot.
        tmux("resize-window", "-t", "t", "-x", "120", "-y", "40")
        for _ in range(200):
            rows = screen().split("\n")
            if len(rows) > 40 and "page 2/3  350/350" in rows[39]:
                break
            time.sleep(0.025)
        check("page 2/3  350/350" in rows[39], "the status line is not on row 40:\n" + screen())
        check(rows[2].startswith("   THE CONVOY"), "the header is not placed for 120 columns:\n" + screen())
        # The map scaled by the columns (120 over 80) and by the rows above the status line (39 over 24).
        destroyer_120 = star_destroyer(screen())
        check(destroyer_80 and destroyer_120 and abs(destroyer_120[0] - 1.5 * destroyer_80[0]) < 2
              and abs(destroyer_120[1] - 39 / 24 * destroyer_80[1]) < 2,
              "the map is not scaled to the larger terminal: the star destroyer stands at %s on 80 x 25, at %s on"
              " 120 x 40:\n%s" % (destroyer_80, destroyer_120, screen()))
    tmux("send-keys", "-t", "t", "?")
    wait_for("Space play/pause")

    tmux("send-keys", "-t", "t", "q")
    shown = wait_for("status=0")
    check(wine or "before-marker" in shown, "the shell's screen is not back:\n" + shown)
    check("NIGHTFALL" not in shown, "the briefing stayed on the screen:\n" + shown)
    check(wine or tmux("display-message", "-p", "-t", "t", "#{alternate_on}") == "0\n", "still on the alternate screen")
    check(tmux("display-message", "-p", "-t", "t", "#{cursor_flag}") == "1\n", "the cursor stayed hidden")

    # A terminal that is killed on the way out is restored as well (a POSIX signal: not under Wine).
    if not wine:
        tmux("send-keys", "-t", "t", "-l", "clear; %s mission.bRF & sleep 1; kill -TERM $!; wait; echo killed=$?" % briefplay)
        tmux("send-keys", "-t", "t", "Enter")
        wait_for("killed=", 10)
        check(tmux("display-message", "-p", "-t", "t", "#{alternate_on}") == "0\n", "a kill left the alternate screen on")

    # The same notice on the terminal's row above the status line as in the JSON.
    with open(example) as source:
        low = source.read().replace("map_bot=   8, 150, 120", "map_bot=   8, 190, 120")
    with open(os.path.join(folder, "low.b"), "w") as out:
        out.write(low)
    subprocess.run([drevolt, "low.b"], cwd=folder, check=True, capture_output=True)
    notices = json.loads(subprocess.run([briefplay, "--json", "low.bRF"], cwd=folder, check=True,
                                        capture_output=True, text=True).stdout)["notices"]
    first = [n for n in notices if n["page"] == 1 and n["time"] == 0]
    check(len(first) == 1 and "runs past its panel" in first[0]["what"], "no notice of the low panel: %s" % notices)
    tmux("resize-window", "-t", "t", "-x", "80", "-y", "25")
    tmux("send-keys", "-t", "t", "-l", "clear; %s low.bRF; echo status=$?" % briefplay)
    tmux("send-keys", "-t", "t", "Enter")
    rows = wait_for("page 1/3  0/400").split("\n")
    if first:
        # The row holds what fits of the notice across the terminal's 80 columns.
        told = ("! page 1 at 0 ticks (0.0 s): " + first[0]["what"])[:80]
        check(rows[23].rstrip() == told.rstrip(), "the notice row differs from the JSON:\n" + screen())
    tmux("send-keys", "-t", "t", "q")
    wait_for("status=0")
finally:
    terminal.close()
    shutil.rmtree(folder, ignore_errors=True)
terminal.report()
