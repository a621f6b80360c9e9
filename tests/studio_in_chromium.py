#!/usr/bin/env python3
"""The studio in headless Chromium, driven over the DevTools protocol: it opens the address
briefplay --serve prints, steps with the terminal's keys, reads the command list, and sees a save
appear without a reload at the same page and time, then a broken save's diagnostic above a map
that stays. Then it edits: a tag dragged on the map, the map dragged, a command's mark dragged
along the slider and words typed into a text; after each gesture the source holds exactly that
change, and Ctrl+Z takes it back byte for byte. The browser's console must stay free of errors.

A shift from the moment shown, typed in seconds, moves what briefedit's shift from that moment
moves. A tag over a text panel is dragged as a tag; a click on an object boxes it in the free slot;
the wheel zooms about the pointer; a quick Ctrl+Z on a loaded machine is never lost.

usage: studio_in_chromium.py CHROMIUM BRIEFPLAY EXAMPLE_SOURCE BRIEFEDIT"""
import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import devtools_pipe  # noqa: E402
from editor_saves import line_of, save_by_rename, save_in_place  # noqa: E402
from bounded_wait import until  # noqa: E402
from script_checks import check, failures, report  # noqa: E402

chromium, briefplay, example, briefedit = sys.argv[1], *(os.path.abspath(a) for a in sys.argv[2:5])
wine = os.environ.get("BRIEFING_WINE") == "1"


def rounded(value):  # as the page's Math.round
    return int(value + 0.5) if value >= 0 else -int(-value + 0.5)


folder = tempfile.mkdtemp(prefix="briefplay-studio-browser-")
source = os.path.join(folder, "mission.b")
original = open(example, encoding="latin-1").read()
server = browser = None


def held():
    # Wine's ReplaceFileW moves the old file aside before the new one takes its name: a read
    # there may find no file for a moment.
    for _ in range(50 if wine else 0):
        try:
            return open(source, "rb").read()
        except FileNotFoundError:
            time.sleep(0.01)
    return open(source, "rb").read()


def picture_to_window(x, y):
    return browser.evaluate("(() => { const p = new DOMPoint(%s, %s).matrixTransform("
                            "document.querySelector('#stage svg').getScreenCTM()); return [p.x, p.y]; })()" % (x, y))


def centre_of(selector):
    return browser.evaluate("(() => { const r = document.querySelector(%r).getBoundingClientRect(); "
                            "return [r.left + r.width / 2, r.top + r.height / 2]; })()" % selector)


def gesture(what, act, expected_of):
    """Acts, waits for the source to change, checks it holds exactly the expected bytes, then
    Ctrl+Z and the source as it was."""
    before, shown = held(), browser.evaluate("etag")
    act()
    if not until(lambda: held() != before):
        failures.append("%s: the source never changed (%s)" % (what, browser.evaluate("byId('edit-status').textContent")))
        return
    expected = expected_of()
    check(held() == expected, "%s: the source is not exactly the change:\n%r" % (what, held()))
    check(browser.wait_for("etag !== %r && document.body.dataset.version" % shown), "%s: the page never showed it" % what)
    edited = browser.evaluate("etag")
    browser.press("z", "KeyZ", 90, modifiers=2)
    check(until(lambda: held() == before), "%s: Ctrl+Z did not restore the bytes" % what)
    check(browser.wait_for("etag !== %r" % edited), "%s: the page never showed the undo" % what)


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
    # Each with its index in the page, as briefedit counts them: a_id=20 3 is page 2's seventh.
    check(any(text.startswith("#6 mission.b:%d: a_id=20 3" % a_id) for text in current),
          "the current commands are not marked with their indexes and lines: %s" % current)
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
    # The page took only what the save changed, and holds what the server serves whole.
    check(browser.evaluate("ask('page.json').then(r => r.json()).then(d => JSON.stringify(d.briefing) === "
                           "JSON.stringify(data) && JSON.stringify(d.words) === JSON.stringify(words))"),
          "the page's data differs from what the server serves")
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

    # Edits, on the source as it was, at page 1's moment 40.
    shown = browser.evaluate("etag")
    save_by_rename(source, original)
    original = original.encode("latin-1")
    check(browser.wait_for("etag !== %r && !document.getElementById('diagnostics').textContent" % shown),
          "the mended save never arrived")
    browser.evaluate("location.hash = '#page=1&t=40'")
    check(browser.wait_for("document.getElementById('clock').textContent.startsWith('40 / 400')"), "not at page 1's 40")
    scale = browser.evaluate("document.querySelector('#stage svg').getScreenCTM().a")

    # Page 1 at 40 views (0, 0) at a zoom of 48: tag 0 stands at (-1200, 520), from a_tag=40.
    def drag_tag():
        start = centre_of("#stage svg .tag[data-slot=a]")
        browser.drag(start, (start[0] + 30, start[1] + 15))

    gesture("dragging a tag", drag_tag, lambda: original.replace(
        b"a_tag=40 0 -1200 520", b"a_tag=40 0 %d %d" % (-1200 + rounded(30 / scale * 1024 / 48),
                                                         520 - rounded(15 / scale * 1024 / 48))))

    # The map dragged from a point away from objects and tags moves the centre in force.
    def drag_map():
        start = picture_to_window(300, 190)
        browser.drag(start, (start[0] - 30, start[1] + 15))

    gesture("dragging the map", drag_map, lambda: original.replace(
        b"center=0 0 0", b"center=0 %d %d" % (rounded(30 / scale * 1024 / 48), rounded(15 / scale * 1024 / 48)), 1))

    # b_tag=40 (command 10, the last of the four at 40) dragged to a quarter of the page's 400,
    # at the whole pixel the pointer stands on.
    bar = [0, 1]

    def drag_mark():
        start = centre_of("#marks span[data-index='10']")
        bar[:] = browser.evaluate("(() => { const r = document.getElementById('marks').getBoundingClientRect(); "
                                  "return [r.left, r.width]; })()")
        browser.drag(start, (round(bar[0] + bar[1] / 4), start[1]))

    gesture("dragging a mark", drag_mark, lambda: original.replace(
        b"b_tag=40 1 -1400 -80", b"b_tag=%d 1 -1400 -80" % rounded((round(bar[0] + bar[1] / 4) - bar[0]) / bar[1] * 400)))

    # A tag lying over the main text's panel (map_bot's, from 150 down) is dragged as a tag, not
    # as the map: only its line changes. (-1280, -1152) stands at the picture's (100, 154).
    def shown_after(text, what):
        shown = browser.evaluate("etag")
        save_by_rename(source, text.decode("latin-1"))
        check(browser.wait_for("etag !== %r" % shown), "%s never arrived" % what)

    over_panel = original.replace(b"b_tag=40 1 -1400 -80", b"b_tag=40 1 -1280 -1152")
    shown_after(over_panel, "the tag over the main panel")

    def drag_tag_over_panel():
        start = centre_of("#stage svg .tag[data-slot=b]")
        check(browser.evaluate("!!document.elementFromPoint(%r, %r).closest('[data-text]')" % tuple(start)),
              "the tag does not lie under the main text")
        browser.drag(start, (start[0] + 30, start[1] - 15))

    gesture("dragging a tag over the main panel", drag_tag_over_panel, lambda: over_panel.replace(
        b"b_tag=40 1 -1280 -1152", b"b_tag=40 1 %d %d" % (-1280 + rounded(30 / scale * 1024 / 48),
                                                           -1152 + rounded(15 / scale * 1024 / 48))))
    shown_after(original, "the source as it was")

    # A click on an object boxes it in the slot free at the moment: boxes a and b hold objects 0
    # and 1 at 40, so object 3 (Convoy Alpha, at 900, 650) takes box c, and the page says so.
    def click_object():
        at = centre_of("#stage svg .object[data-object='3']")
        browser.drag(at, at)

    gesture("clicking an object", click_object, lambda: original.replace(
        b"      end_cmds=400\n", b"      c_id=40 3\n      end_cmds=400\n", 1))
    check(browser.evaluate("byId('edit-status').textContent") == "", "the click's word stayed past its undo")

    # The wheel zooms about the pointer: the map point under it stays there. Its two edits, the
    # zoom and then the centre in force, go in order, and two Ctrl+Z take them back.
    def pointed(at):
        browser.send("Input.dispatchMouseEvent", type="mouseMoved", x=at[0], y=at[1])
        told = browser.wait_for("document.getElementById('pointer').textContent") or ""
        found = re.fullmatch(r"map X: (-?\d+) Y: (-?\d+)", told)
        return (int(found.group(1)), int(found.group(2))) if found else None

    at = [round(v) for v in picture_to_window(250, 60)]
    before, under = held(), pointed(at)
    browser.send("Input.dispatchMouseEvent", type="mouseWheel", x=at[0], y=at[1], deltaX=0, deltaY=-100)
    check(until(lambda: b"zoom=0 60 60" in held() and b"center=0 0 0" not in held()),
          "the wheel did not set the zoom and the centre")
    check(browser.wait_for("document.querySelector('#stage svg') && shownFrame.view[2] === 60 && "
                           "shownFrame.view[0] !== 0"), "the page never showed the zoom")
    after = pointed(at)
    check(under and after and abs(after[0] - under[0]) <= 1024 / 48 and abs(after[1] - under[1]) <= 1024 / 48,
          "the wheel did not zoom about the pointer: %r then %r" % (under, after))
    for _ in range(2):
        browser.press("z", "KeyZ", 90, modifiers=2)
    check(until(lambda: held() == before), "two Ctrl+Z did not take the wheel's edits back")

    # A quick Ctrl+Z, pressed before the drag's answer came, on a loaded machine: it waits for
    # that answer and undoes the drag, never lost.
    load = [subprocess.Popen([sys.executable, "-c", "import time\nend = time.monotonic() + 20\n"
                              "while time.monotonic() < end: pass"]) for _ in range(4)]
    try:
        for k in range(3):
            before = held()
            start = centre_of("#stage svg .tag[data-slot=a]")
            browser.drag(start, (start[0] + 20 + k, start[1]))
            browser.press("z", "KeyZ", 90, modifiers=2)
            check(browser.wait_for("document.body.dataset.asking === '0'", 10) and until(lambda: held() == before) and
                  browser.evaluate("byId('edit-status').textContent") == "",
                  "run %d: a quick Ctrl+Z was lost: %r %r" % (k, browser.evaluate("byId('edit-status').textContent"),
                                                               [l for l in held().split(b"\n") if l not in before.split(b"\n")]))
    finally:
        for busy in load:
            busy.kill()
            busy.wait()

    # The commands from this moment on, 2 seconds later: what briefedit's shift from 40 makes.
    def shift():
        browser.evaluate("byId('shift-by').value = '2s'; byId('shift').click()")

    def shifted_by_briefedit():
        copy = os.path.join(folder, "shifted.b")
        open(copy, "wb").write(original)
        subprocess.run([briefedit, copy, "shift", "1", "40", "2s"], check=True, timeout=10)
        return open(copy, "rb").read()

    gesture("shifting from the moment", shift, shifted_by_briefedit)

    # Words typed at the end of the main text (text 2), with the guide following them.
    def type_words():
        browser.evaluate("document.getElementById('edit-main').click()")
        browser.evaluate("(() => { const t = document.getElementById('words-text'); t.focus(); "
                         "t.selectionStart = t.selectionEnd = t.value.length; })()")
        browser.send("Input.insertText", text=" Hurry.")
        check(browser.wait_for("document.body.dataset.guided && document.body.dataset.guided.endsWith(' Hurry.')"),
              "the guide did not follow the words")
        guide = browser.evaluate("Array.from(document.querySelectorAll('#guide div')).map(d => d.textContent)") or []
        check(guide and guide[-1].endswith("Hurry.") and
              browser.evaluate("document.querySelector('#guide .lit').textContent") == "R",
              "the guide's lines: %r" % guide)
        browser.evaluate("document.getElementById('words-save').click()")
        # Ctrl+Z is the page's once the words are saved, not the text field's.
        browser.evaluate("document.activeElement.blur()")

    gesture("typing in a text", type_words, lambda: original.replace(
        b" nebula.  Red and Gold squadrons launch from the fleet at dawn.\n",
        b" nebula.  Red and Gold squadrons launch from the fleet at dawn. Hurry.\n"))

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

sys.exit(report())
