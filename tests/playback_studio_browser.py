#!/usr/bin/env python3
"""The studio in headless Chromium, driven over the DevTools protocol: it opens the address
briefplay --serve prints, steps with the terminal's keys, reads the command list, and sees a save
appear without a reload at the same page and time, then a broken save's diagnostic above a map
that stays. The browser's console must stay free of errors.

usage: playback_studio_browser.py CHROMIUM BRIEFPLAY EXAMPLE_SOURCE"""
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import devtools_pipe  # noqa: E402
from editor_saves import line_of, save_by_rename, save_in_place  # noqa: E402

chromium, briefplay, example = sys.argv[1], *(os.path.abspath(a) for a in sys.argv[2:4])
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


folder = tempfile.mkdtemp(prefix="briefplay-studio-browser-")
source = os.path.join(folder, "mission.b")
original = open(example, encoding="latin-1").read()
server = browser = None


try:
    shutil.copy(example, source)
    server = subprocess.Popen([briefplay, "--serve", "mission.b"], cwd=folder, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL, text=True)
    address = server.stdout.readline().strip()
    browser = devtools_pipe.browser(chromium, os.path.join(folder, "profile"))
    browser.open(address)
    check(browser.wait_for("document.body && document.body.dataset.version === '1'", 10),
          "the studio never took its first data")

    # The terminal's keys: Down to page 2, Right to its first command's moment at 20.
    browser.press("ArrowDown", "ArrowDown", 40)
    browser.press("ArrowRight", "ArrowRight", 39)
    check(browser.wait_for("document.getElementById('clock').textContent.startsWith('20 / 350')"),
          "the keys did not step: %s" % browser.evaluate("document.getElementById('clock').textContent"))
    commands = browser.evaluate("Array.from(document.querySelectorAll('#commands li')).map(l => [l.textContent, l.className])")
    current = [text for text, kind in commands if kind == "current"]
    a_id = line_of(original, "a_id=20 3")
    check(any(text.startswith("mission.b:%d: a_id=20 3" % a_id) for text in current),
          "the current commands are not marked with their lines: %s" % current)
    # The map's coordinates under the pointer: page 2 views (270, 195) at a zoom of 96, so the
    # picture's point (100, 50) stands at 270 - 60 * 1024 / 96 and 195 + 50 * 1024 / 96.
    point = browser.evaluate("(() => { const p = new DOMPoint(100, 50).matrixTransform("
                             "document.querySelector('#stage svg').getScreenCTM()); return [p.x, p.y]; })()")
    # (The pointer stands on whole pixels of the window, a fraction of the picture's.)
    browser.send("Input.dispatchMouseEvent", type="mouseMoved", x=round(point[0]), y=round(point[1]))
    told = browser.wait_for("document.getElementById('pointer').textContent") or ""
    found = re.fullmatch(r"map X: (-?\d+) Y: (-?\d+)", told)
    check(found and abs(int(found.group(1)) + 370) <= 1024 / 96 and abs(int(found.group(2)) - 728) <= 1024 / 96,
          "the pointer's coordinates: %r" % told)
    browser.evaluate("window.notReloaded = true")

    save_by_rename(source, original.replace("tag=Convoy", "tag=Fuel convoy"))
    check(browser.wait_for("document.body.dataset.version === '2'"), "the save never arrived")
    picture = browser.evaluate("document.querySelector('#stage svg').outerHTML") or ""
    check("Fuel convoy" in picture, "the save is not drawn:\n" + picture[:2000])
    check(browser.evaluate("window.notReloaded === true"), "the page was reloaded")
    check(browser.evaluate("document.getElementById('clock').textContent").startswith("20 / 350"),
          "the save moved the page's time")
    check(browser.evaluate("document.querySelector('#tabs button[aria-current=page]').dataset.page") == "2",
          "the save moved the page")

    broken = original.replace("name=Red Leader", "nam=Red Leader", 1)
    save_in_place(source, broken)
    shown = browser.wait_for("document.body.dataset.version === '3' && document.getElementById('diagnostics').textContent")
    check(shown and ("mission.b:%d:" % line_of(broken, "nam=")) in shown, "no diagnostic shown: %r" % shown)
    check(browser.evaluate("document.querySelector('#diagnostics').getBoundingClientRect().bottom <= "
                           "document.querySelector('#stage').getBoundingClientRect().top"),
          "the diagnostics do not stand above the map")
    check("Fuel convoy" in (browser.evaluate("document.querySelector('#stage svg').outerHTML") or ""),
          "a broken save did not keep the briefing")

    # A command of the list, clicked, goes to its moment.
    browser.evaluate("Array.from(document.querySelectorAll('#commands li')).find(l => l.textContent.includes('end_cmds')).click()")
    check(browser.wait_for("document.getElementById('clock').textContent.startsWith('350 / 350')"),
          "a click on end_cmds did not go to its moment")
    browser.press("Home", "Home", 36)
    check(browser.wait_for("document.getElementById('clock').textContent.startsWith('0 / 350')"), "Home did not go to 0")
    errors = browser.console_errors()
    check(not errors, "the console has messages:\n" + "\n".join(errors))
except Exception as e:  # a broken protocol exchange is a failure, said plainly
    failures.append("%s: %s" % (type(e).__name__, e))
finally:
    if browser:
        browser.close()
    if server:
        server.terminate()
        server.wait(timeout=10)
    shutil.rmtree(folder, ignore_errors=True)

for f in failures:
    print("FAILED: " + f)
print("%d passed, %d failed" % (0 if failures else 1, 1 if failures else 0))
sys.exit(1 if failures else 0)
