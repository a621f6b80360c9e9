#!/usr/bin/env python3
"""A mission whose tag holds Escape sequences that set the terminal's title and clear its screen:
drevolt's dump and debrief's source show them on a terminal as `cat -v` does (^[]0;...^G), and
the terminal's title stays; into a pipe or a file both give the bytes as they are.

usage: controls_on_terminal.py DREVOLT DEBRIEF EXAMPLE_SOURCE"""
import os
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmux_screen  # noqa: E402

drevolt, debrief, example = (os.path.abspath(a) for a in sys.argv[1:4])
terminal = tmux_screen.session("controls-on-terminal")
check = terminal.check
HOSTILE = "Red\x1b]0;pwned\x07\x1b[2JLeader"
SHOWN = "Red^[]0;pwned^G^[[2JLeader"

with tempfile.TemporaryDirectory(prefix="controls-on-terminal-") as folder:
    text = open(example, encoding="latin-1").read()
    check("tag=Red Leader" in text, "the example has no tag to change")
    source = text.replace("tag=Red Leader", "tag=" + HOSTILE, 1).replace(":esetup", ":esetup\n:dump_data", 1)
    open(os.path.join(folder, "m.b"), "w", encoding="latin-1").write(source)

    # Into a pipe and a file: byte for byte.
    piped = subprocess.run([drevolt, "-f", "m.b"], cwd=folder, capture_output=True, timeout=30)
    check(("Tag: " + HOSTILE).encode("latin-1") in piped.stdout, "the dump in a pipe lost its bytes")
    with open(os.path.join(folder, "back.b"), "wb") as out:
        subprocess.run([debrief, "m.bRF"], cwd=folder, stdout=out, stderr=subprocess.DEVNULL, timeout=30)
    check(("tag=" + HOSTILE).encode("latin-1") in open(os.path.join(folder, "back.b"), "rb").read(),
          "debrief's source in a file lost its bytes")

    try:
        terminal.tmux("-f", "/dev/null", "new-session", "-d", "-s", "t", "-x", "100", "-y", "50", "-c", folder,
                      "env LC_ALL=C.UTF-8 TERM=tmux-256color PS1='$ ' sh")
        terminal.wait_for("$")
        terminal.tmux("set-option", "-t", "t", "set-titles", "on")
        title = terminal.tmux("display-message", "-p", "-t", "t", "#{pane_title}")
        for run, (command, shown) in enumerate((("%s -f m.b 2>/dev/null" % drevolt, "Tag: " + SHOWN),
                                                ("%s m.bRF 2>/dev/null" % debrief, "tag=" + SHOWN))):
            # The quotes part the marker on the line typed, so only the output holds it whole.
            terminal.tmux("send-keys", "-t", "t", "-l", "clear; %s; echo 'run'' %d ended'" % (command, run))
            terminal.tmux("send-keys", "-t", "t", "Enter")
            screen = terminal.wait_for("run %d ended" % run, 10)
            check(shown in terminal.tmux("capture-pane", "-p", "-t", "t", "-S", "-200"),
                  "%r is not shown on the terminal:\n%s" % (shown, screen))
            check(terminal.tmux("display-message", "-p", "-t", "t", "#{pane_title}") == title,
                  "the title changed after %s" % command)
    finally:
        terminal.close()
terminal.report()
