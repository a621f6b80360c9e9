#!/usr/bin/env python3
"""briefview.exe under Wine in a real terminal (tmux), as tests/viewer_tmux_test.cpp drives the
Linux program: the prompt, a name that opens nothing, every screen group of the bundled
example, and Quit with status 1, the briefing gone from the screen. What Wine's console cannot
show (the terminal's alternate screen, the shell's screen given back) is left out.

usage: viewer_tmux_windows.py BRIEFVIEW DREVOLT EXAMPLE_SOURCE"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import tmux_screen  # noqa: E402

briefview, drevolt, example = (os.path.abspath(a) for a in sys.argv[1:4])
terminal = tmux_screen.session("briefview-wine-test")
wait_for, check, press = terminal.wait_for, terminal.check, lambda key: terminal.tmux("send-keys", "-t", "t", key)

def back_to_the_menu():
    """Any key goes on to the next screen, and after the last back to the menu."""
    for _ in range(10):
        if "Another briefing" in terminal.screen():
            return
        press("Space")
        time.sleep(0.3)
    wait_for("Another briefing")


folder = tempfile.mkdtemp(prefix="briefview-wine-")
try:
    shutil.copy(example, os.path.join(folder, "mission.b"))
    subprocess.run([drevolt, "mission.b"], cwd=folder, check=True, capture_output=True)
    os.mkdir(os.path.join(folder, "folder.brf"))  # opens on some systems, but is no file
    terminal.shell(folder)
    terminal.type("%s; echo status=$?" % briefview)
    shown = wait_for("Enter the name of the briefing file", 20)
    check("                  X-WING BRIEFING READER by " in shown, "the title is not centred:\n" + shown)

    terminal.tmux("send-keys", "-t", "t", "-l", "folder")
    press("Enter")
    wait_for("Cannot open file.")
    terminal.tmux("send-keys", "-t", "t", "-l", "mission")
    press("Enter")
    wait_for("** X-Wing briefing file reader.")
    press("Enter")
    shown = wait_for(" #  Name             Type")
    check(" 0) Red Leader       X-Wing" in shown, "the object list:\n" + shown)
    press("Enter")
    shown = wait_for("Hit a key...")
    check("Coordinates (0):" in shown, "the object's details:\n" + shown)
    press("Down")  # a key without a character ends the pause too
    wait_for(" #  Name")
    press("Escape")
    wait_for("Another briefing")

    press("Down")
    press("Enter")
    wait_for("Hit a key for map commands...")
    press("Space")
    shown = wait_for("Enter a key.")
    check("   0 : Display Text ID#01 as Header/Title" in shown, "the map commands:\n" + shown)
    back_to_the_menu()

    press("Down")
    press("Enter")
    shown = wait_for("Map messages tags:")
    check(" 0 : Red Leader" in shown, "the tags:\n" + shown)
    press("Space")
    wait_for("Text messages:")
    back_to_the_menu()

    press("Down")
    press("Enter")
    shown = wait_for("status=1")
    check("BRIEFING READER" not in shown, "the viewer stayed on the screen:\n" + shown)
finally:
    terminal.close()
    shutil.rmtree(folder, ignore_errors=True)
terminal.report()
