#!/usr/bin/env python3
"""The studio opened from headless Neovim through the shipped snippet, with headless Chromium on
the page: text set in the buffer and never written is drawn, the cursor moved in Neovim moves
the page, a click on a command in the page moves Neovim's cursor to its line, and a tag dragged
in the page changes the buffer and not the file, which `u` takes back.

usage: lsp_studio_neovim.py NVIM CHROMIUM DREVOLT_LSP SNIPPET EXAMPLE_SOURCE"""
import json
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import devtools_pipe  # noqa: E402
from bounded_wait import until  # noqa: E402
from studio_client import check, failures, report  # noqa: E402

nvim, chromium = sys.argv[1], sys.argv[2]
server_program, snippet, example = (os.path.abspath(a) for a in sys.argv[3:6])
helper = os.path.join(os.path.dirname(os.path.abspath(__file__)), "lsp_studio_neovim.lua")


folder = tempfile.mkdtemp(prefix="lsp-studio-neovim-")
source = os.path.join(folder, "mission.b")
shutil.copy(example, source)
original = open(source, encoding="latin-1").read()
socket = os.path.join(folder, "nvim.sock")
editor = browser = None


def buffer_text():
    copy = os.path.join(folder, "buffer.b")
    ask("text", copy)
    return open(copy, encoding="latin-1").read()


def ask(function, *args):
    """studio_test.FUNCTION(args as JSON) in Neovim, its JSON answer read."""
    argument = json.dumps(list(args)).replace("'", "''")
    done = subprocess.run([nvim, "--server", socket, "--remote-expr",
                           "luaeval('studio_test.%s(_A)', '%s')" % (function, argument)],
                          capture_output=True, text=True, timeout=20)
    # Neovim 0.7 prints the answer on standard error.
    try:
        return json.loads(done.stdout or done.stderr)
    except ValueError:
        failures.append("Neovim answered %s with %r" % (function, (done.stdout + done.stderr)[:200]))
        return [None]


try:
    editor = subprocess.Popen([nvim, "--headless", "--clean", "-n", "--listen", socket,
                               "--cmd", "let g:drevolt_lsp = '%s' | let g:briefing_studio_opener = 'true'" % server_program,
                               "--cmd", "let g:studio_test_file = '%s'" % source,
                               "-c", "luafile " + helper, "-c", "source " + snippet, "-c", "edit " + source],
                              stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, cwd=folder)
    check(until(lambda: os.path.exists(socket)) and until(lambda: ask("attached")[0], 10), "no client attached")
    # Neovim 0.7 has no omnifunc or tagfunc from the client: the snippet sets them.
    check(ask("settings") == ["v:lua.vim.lsp.omnifunc", "v:lua.vim.lsp.tagfunc"], "omnifunc and tagfunc: %r" % ask("settings"))
    ask("open_studio")
    address = until(lambda: ask("studio_url")[0], 10)
    if not check(address and address.startswith("http://127.0.0.1:"), ":BriefingStudio gave no address: %r" % address):
        raise RuntimeError(":BriefingStudio gave no address")

    browser = devtools_pipe.browser(chromium, os.path.join(folder, "profile"))
    browser.open(address)
    check(browser.wait_for("document.body && document.body.dataset.version && etag", 10), "the studio never took its data")

    # Set in the buffer, never written.
    browser.evaluate("location.hash = '#page=1&t=40'")
    line = original[:original.index("tag=Red Leader")].count("\n")
    ask("set_text", line, 4, line, 14, "Red Five")
    check(browser.wait_for("document.querySelector('#stage svg').outerHTML.includes('Red Five')", 10), "the buffer's text was never drawn")
    check(open(source, encoding="latin-1").read() == original, "the file was written")
    typed = original.replace("tag=Red Leader", "tag=Red Five")

    # The cursor on a command of page 2.
    a_id = typed[:typed.index("a_id=20 3")].count("\n")
    ask("move_cursor", a_id + 1, 6)
    check(browser.wait_for("byId('clock').textContent.startsWith('20 / 350') && "
                           "document.querySelector('#tabs button[aria-current=page]').dataset.page === '2'", 10),
          "the cursor did not move the page: %r" % browser.evaluate("byId('clock').textContent"))

    # A click on a command of the list: Neovim's cursor goes to its line.
    c_tag = typed[:typed.index("c_tag=20 2")].count("\n")
    browser.evaluate("Array.from(document.querySelectorAll('#commands li')).find(l => l.textContent.includes('c_tag=20')).click()")
    check(until(lambda: ask("cursor") == [c_tag + 1, 0], 10), "a click did not move Neovim's cursor: %r" % ask("cursor"))
    # The cursor moved there moves the page to that command in turn.
    check(browser.wait_for("(document.body.dataset.pointed || '').includes('\"index\":8')", 10), "the moved cursor was not told")

    # A tag dragged on page 1: the buffer changes, the file does not, and u takes it back.
    browser.evaluate("location.hash = '#page=1&t=40'")
    check(browser.wait_for("byId('clock').textContent.startsWith('40 / 400')"), "not at page 1's 40")
    start = browser.evaluate("(() => { const r = document.querySelector('#stage svg .tag[data-slot=a]').getBoundingClientRect(); "
                             "return [r.left + r.width / 2, r.top + r.height / 2]; })()")
    browser.drag(start, (start[0] + 30, start[1] + 15))
    dragged = until(lambda: buffer_text() != typed and buffer_text(), 10)
    if check(dragged, "the drag never reached the buffer"):
        changed = [(a, b) for a, b in zip(typed.split("\n"), dragged.split("\n")) if a != b]
        check(len(changed) == 1 and changed[0][0].strip() == "a_tag=40 0 -1200 520" and
              changed[0][1].strip().startswith("a_tag=40 0 ") and changed[0][1].strip() != changed[0][0].strip(),
              "the drag changed more than the tag's numbers: %r" % changed)
    check(open(source, encoding="latin-1").read() == original, "the drag wrote the file")
    check(browser.wait_for("byId('edit-status').textContent === '' && !!document.querySelector('#stage svg .tag[data-slot=a]')"),
          "the page tells of a problem: %r" % browser.evaluate("byId('edit-status').textContent"))
    ask("undo")
    check(until(lambda: buffer_text() == typed, 5), "u did not take the drag back: %r" % [
        (a, b) for a, b in zip(typed.split("\n"), buffer_text().split("\n")) if a != b])
    check(open(source, encoding="latin-1").read() == original, "u wrote the file")
finally:
    if browser:
        browser.close()
    if editor:
        subprocess.run([nvim, "--server", socket, "--remote-send", "<C-\\><C-N>:qall!<CR>"], capture_output=True, timeout=10)
        try:
            editor.wait(timeout=10)
        except subprocess.TimeoutExpired:
            editor.kill()
    shutil.rmtree(folder, ignore_errors=True)

sys.exit(report())
