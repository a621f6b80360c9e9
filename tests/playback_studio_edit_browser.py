#!/usr/bin/env python3
"""Editing in the studio, in headless Chromium over the DevTools protocol: a tag dragged on the
map, the map dragged, a command's mark dragged along the slider and words typed into a text.
After each gesture the source holds exactly that change, and Ctrl+Z takes it back byte for byte.
The browser's console must stay free of errors.

usage: playback_studio_edit_browser.py CHROMIUM BRIEFPLAY EXAMPLE_SOURCE"""
import os
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import devtools_pipe  # noqa: E402

chromium, briefplay, example = sys.argv[1], *(os.path.abspath(a) for a in sys.argv[2:4])
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)


def until(condition, seconds=5):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.02)
    return condition()


def rounded(value):  # as the page's Math.round
    return int(value + 0.5) if value >= 0 else -int(-value + 0.5)


folder = tempfile.mkdtemp(prefix="briefplay-studio-edit-")
source = os.path.join(folder, "mission.b")
original = open(example, "rb").read()
server = browser = None


def held():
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
    expected = expected_of(held())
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
    browser.open(address + "#page=1&t=40")
    check(browser.wait_for("document.body && document.body.dataset.version && etag && "
                           "document.querySelectorAll('#insert-key option').length > 0", 10),
          "the studio never took its first data")
    scale = browser.evaluate("document.querySelector('#stage svg').getScreenCTM().a")

    # Page 1 at 40 views (0, 0) at a zoom of 48: tag 0 stands at (-1200, 520), from a_tag=40.
    def drag_tag():
        start = centre_of("#stage svg .tag[data-slot=a]")
        browser.drag(start, (start[0] + 30, start[1] + 15))

    gesture("dragging a tag", drag_tag, lambda _: original.replace(
        b"a_tag=40 0 -1200 520", b"a_tag=40 0 %d %d" % (-1200 + rounded(30 / scale * 1024 / 48),
                                                         520 - rounded(15 / scale * 1024 / 48))))

    # The map dragged from a point away from objects and tags moves the centre in force.
    def drag_map():
        start = picture_to_window(300, 190)
        browser.drag(start, (start[0] - 30, start[1] + 15))

    gesture("dragging the map", drag_map, lambda _: original.replace(
        b"center=0 0 0", b"center=0 %d %d" % (rounded(30 / scale * 1024 / 48), rounded(15 / scale * 1024 / 48)), 1))

    # b_tag=40 (command 10, the last of the four at 40) dragged to a quarter of the page's 400,
    # at the whole pixel the pointer stands on.
    bar = [0, 1]

    def drag_mark():
        start = centre_of("#marks span[data-index='10']")
        bar[:] = browser.evaluate("(() => { const r = document.getElementById('marks').getBoundingClientRect(); "
                                  "return [r.left, r.width]; })()")
        browser.drag(start, (round(bar[0] + bar[1] / 4), start[1]))

    gesture("dragging a mark", drag_mark, lambda _: original.replace(
        b"b_tag=40 1 -1400 -80", b"b_tag=%d 1 -1400 -80" % rounded((round(bar[0] + bar[1] / 4) - bar[0]) / bar[1] * 400)))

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

    gesture("typing in a text", type_words, lambda _: original.replace(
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

for f in failures:
    print("FAILED: " + f)
print("%d passed, %d failed" % (0 if failures else 1, 1 if failures else 0))
sys.exit(1 if failures else 0)
