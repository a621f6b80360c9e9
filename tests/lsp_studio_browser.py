#!/usr/bin/env python3
"""The studio opened by the language server, with a client written for the test on one side and
headless Chromium over the DevTools pipe on the other: text typed in the editor and never saved
is drawn at once, a tag dragged in the page comes to the editor as workspace/applyEdit changing
that command's numbers alone while the file on disk stays as it was, an edit from a page that
shows an older version gets 412, and one the editor refuses gets 412 too, which the page says.
While the editor holds back its answer to an edit, the studio answers the other requests at once
(another edit is told to wait), and the edit's answer comes once the editor's does; one whose
client went meanwhile is still made, and the page's undo takes it back.
The editor's cursor on a command's line moves the page to that command's moment, on a tag's line
to where the tag first shows, marked; a click on a command, a tag or a notice in the page asks
the editor to show its line.

usage: lsp_studio_browser.py CHROMIUM DREVOLT_LSP EXAMPLE_SOURCE"""
import http.client
import json
import os
import re
import socket
import struct
import sys
import tempfile
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import devtools_pipe  # noqa: E402
from bounded_wait import until  # noqa: E402
from lsp_editor import editor  # noqa: E402
from studio_client import check, failures, report  # noqa: E402

chromium, server_program, example = sys.argv[1], os.path.abspath(sys.argv[2]), os.path.abspath(sys.argv[3])


folder = tempfile.mkdtemp(prefix="lsp-studio-")
path = os.path.join(folder, "mission.b")
original = open(example, encoding="latin-1").read()
open(path, "w", encoding="latin-1").write(original)
uri = "file://" + path
client = browser = None
version = 1

try:
    client = editor(server_program)
    init = client.ask("initialize", {"processId": None, "rootUri": None,
                                     "capabilities": {"window": {"showDocument": {"support": True}}}})
    answer = client.expect(lambda m: m.get("id") == init)
    check(answer and "briefing.openStudio" in answer["result"]["capabilities"]["executeCommandProvider"]["commands"],
          "initialize does not offer briefing.openStudio: %r" % answer)
    client.notify("initialized", {})
    client.notify("textDocument/didOpen", {"textDocument": {"uri": uri, "languageId": "briefing", "version": version,
                                                            "text": original}})
    asked = client.ask("workspace/executeCommand", {"command": "briefing.openStudio", "arguments": [uri]})
    opened = client.expect(lambda m: m.get("id") == asked)
    address = (opened or {}).get("result", {}).get("url", "")
    found = re.fullmatch(r"http://127\.0\.0\.1:(\d+)/\?token=([0-9a-f]{32})", address)
    check(found, "briefing.openStudio did not answer the address: %r" % opened)
    shown = client.expect(lambda m: m.get("method") == "window/showDocument")
    check(shown and shown["params"] == {"uri": address, "external": True}, "the editor was not asked to open it: %r" % shown)
    if shown:
        client.send({"id": shown["id"], "result": {"success": True}})
    port, token = int(found.group(1)), found.group(2)

    # A second open answers the same studio; without an argument it means the document last touched.
    again = client.ask("workspace/executeCommand", {"command": "briefing.openStudio"})
    check((client.expect(lambda m: m.get("id") == again) or {}).get("result", {}).get("url") == address,
          "a second briefing.openStudio started another studio")

    browser = devtools_pipe.browser(chromium, os.path.join(folder, "profile"))
    browser.open(address)
    check(browser.wait_for("document.body && document.body.dataset.version && etag", 10), "the studio never took its data")
    check("mission.b" in browser.evaluate("document.title"), "the page is not named for the document: %r" %
          browser.evaluate("document.title"))

    # Typed, never saved: the tag's new words are drawn on page 1 at 40.
    browser.evaluate("location.hash = '#page=1&t=40'")
    line = original[:original.index("tag=Red Leader")].count("\n")
    before = browser.evaluate("etag")
    version += 1
    client.notify("textDocument/didChange", {
        "textDocument": {"uri": uri, "version": version},
        "contentChanges": [{"range": {"start": {"line": line, "character": 4}, "end": {"line": line, "character": 14}},
                            "text": "Red Five"}]})
    typed = original.replace("tag=Red Leader", "tag=Red Five")
    check(browser.wait_for("etag !== %r && document.querySelector('#stage svg').outerHTML.includes('Red Five')" % before),
          "the typed text was never drawn")
    check(browser.evaluate("etag").startswith('"%d-' % version), "the ETag does not name the version: %r" % browser.evaluate("etag"))
    check(open(path, encoding="latin-1").read() == original, "typing wrote the file")

    # A tag dragged: the editor is asked to change that command's numbers, and nothing else.
    start = browser.evaluate("(() => { const r = document.querySelector('#stage svg .tag[data-slot=a]').getBoundingClientRect(); "
                             "return [r.left + r.width / 2, r.top + r.height / 2]; })()")
    browser.drag(start, (start[0] + 30, start[1] + 15))
    asked = client.expect(lambda m: m.get("method") == "workspace/applyEdit")
    change = asked and asked["params"]["edit"]["documentChanges"][0]
    check(change and change["textDocument"] == {"uri": uri, "version": version}, "the edit names another document: %r" % change)
    edits = change["edits"] if change else []
    a_tag = typed[:typed.index("a_tag=40 0 -1200 520")].count("\n")
    check(len(edits) == 2 and all(e["range"]["start"]["line"] == a_tag == e["range"]["end"]["line"] and
                                  re.fullmatch(r"-?\d+", e["newText"]) for e in edits),
          "the edit is not the tag's numbers alone: %r" % edits)

    def applied(asked, text):
        """The edit applied as an editor applies it: a change of the document, then the answer;
        the text it makes (the edits here each within one line of ASCII)."""
        global version
        edits = sorted(asked["params"]["edit"]["documentChanges"][0]["edits"],
                       key=lambda e: (e["range"]["start"]["line"], e["range"]["start"]["character"]), reverse=True)
        lines = text.split("\n")
        for e in edits:
            start, end = e["range"]["start"], e["range"]["end"]
            line = lines[start["line"]]
            lines[start["line"]] = line[:start["character"]] + e["newText"] + line[end["character"]:]
        version += 1
        client.notify("textDocument/didChange", {"textDocument": {"uri": uri, "version": version},
                                                 "contentChanges": [{"range": e["range"], "text": e["newText"]} for e in edits]})
        client.send({"id": asked["id"], "result": {"applied": True}})
        check(browser.wait_for("etag.startsWith('\"%d-')" % version), "the page never showed the edit")
        check(browser.evaluate("byId('edit-status').textContent") == "", "the page tells of a problem after the edit")
        check(open(path, encoding="latin-1").read() == original, "the edit wrote the file")
        return "\n".join(lines)

    if asked:
        dragged = applied(asked, typed)
        # The page's undo comes to the editor as the edit that takes the drag back.
        browser.evaluate("void post('undo')")
        asked = client.expect(lambda m: m.get("method") == "workspace/applyEdit")
        if check(asked, "the page's undo never reached the editor"):
            check(applied(asked, dragged) == typed, "the page's undo did not take the drag back")

    def asked_of_studio(method, path, body=None, headers={}):
        connection = http.client.HTTPConnection("127.0.0.1", port, timeout=20)
        connection.request(method, path, body=body, headers=dict(
            headers, **{"X-Briefplay-Token": token, "Origin": "http://127.0.0.1:%d" % port}))
        response = connection.getresponse()
        return response.status, response.read().decode()

    def post(etag, body):
        return asked_of_studio("POST", "/edit", json.dumps(body), {"If-Match": etag, "Content-Type": "application/json"})

    # An edit from a page that shows an older version.
    status, why = post(before, {"edit": "time", "page": 1, "index": 0, "time": 1})
    check(status == 412 and "changed in the editor" in why, "an edit of an older version got %d %s" % (status, why))

    # While the editor holds back its answer to an edit, the page's data is answered, and another
    # edit is told to wait, before it; the edit's answer then comes with the editor's.
    shown, moved = browser.evaluate("etag"), {"edit": "move", "page": 3, "index": 8, "x": 700, "y": 100}
    held = []
    holding = threading.Thread(target=lambda: held.append(post(shown, moved)), daemon=True)
    holding.start()
    asked = client.expect(lambda m: m.get("method") == "workspace/applyEdit")
    if check(asked, "the edit never reached the editor"):
        status, data = asked_of_studio("GET", "/page.json")
        check(status == 200 and json.loads(data)["etag"] == shown and not held,
              "GET /page.json waited for the editor's answer to an edit: %d, the edit's answer %r" % (status, held))
        status, why = post(shown, moved)
        check(status == 409 and "still with the editor" in why and not held,
              "an edit while another was with the editor got %d %s, that edit's answer %r" % (status, why, held))
        typed = applied(asked, typed)
    holding.join(20)
    check(held and held[0][0] == 200 and json.loads(held[0][1])["etag"].startswith('"%d-' % version),
          "the edit was not answered with the editor's answer: %r" % held)

    # An edit whose client is gone (reset) before the editor answers is made all the same: the
    # page's undo takes it back. The page's data, answered next, comes after the studio saw the reset.
    body = json.dumps({"edit": "move", "page": 3, "index": 8, "x": 600, "y": 0}).encode()
    gone = socket.create_connection(("127.0.0.1", port), timeout=20)
    gone.sendall(b"POST /edit HTTP/1.1\r\nHost: 127.0.0.1:%d\r\nX-Briefplay-Token: %s\r\nOrigin: http://127.0.0.1:%d\r\n"
                 b"If-Match: %s\r\nContent-Type: application/json\r\nContent-Length: %d\r\n\r\n%s" % (
                     port, token.encode(), port, browser.evaluate("etag").encode(), len(body), body))
    asked = client.expect(lambda m: m.get("method") == "workspace/applyEdit")
    gone.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
    gone.close()
    if check(asked, "the edit of a client that went never reached the editor"):
        check(asked_of_studio("GET", "/page.json")[0] == 200, "the page's data was refused")
        before_gone, typed = typed, applied(asked, typed)
        browser.evaluate("void post('undo')")
        asked = client.expect(lambda m: m.get("method") == "workspace/applyEdit")
        if check(asked, "the page's undo of the edit whose client went never reached the editor: %r" %
                 browser.evaluate("byId('edit-status').textContent")):
            typed = applied(asked, typed)
            check(typed == before_gone, "the page's undo did not take back the edit whose client went")

    # One the editor refuses: the page says so and shows the latest text.
    browser.evaluate("void edit({edit: 'move', index: 9, x: 100, y: 200})")
    asked = client.expect(lambda m: m.get("method") == "workspace/applyEdit")
    if check(asked, "the page's edit never reached the editor"):
        client.send({"id": asked["id"], "result": {"applied": False, "failureReason": "the buffer is read-only"}})
    check(browser.wait_for("byId('edit-status').textContent.includes('read-only')"),
          "the page does not say the editor refused: %r" % browser.evaluate("byId('edit-status').textContent"))
    check(browser.evaluate("byId('diagnostics').textContent") == "", "diagnostics after a refusal")
    def cursor_on(text, character=0):
        at = typed.index(text)
        client.notify("briefing/cursor", {"textDocument": {"uri": uri},
                                          "position": {"line": typed[:at].count("\n"), "character": character}})

    # The cursor on a command of page 2, then on the line of tag 2, which c_tag=20 on page 2 shows.
    cursor_on("a_id=20 3", 3)
    check(browser.wait_for("byId('clock').textContent.startsWith('20 / 350') && "
                           "document.querySelector('#tabs button[aria-current=page]').dataset.page === '2'"),
          "the cursor did not move the page: %r" % browser.evaluate("byId('clock').textContent"))
    check(browser.evaluate("document.querySelector('#commands li.pointed').textContent.includes('a_id=20 3')"),
          "the cursor's command is not marked")
    browser.evaluate("location.hash = '#page=1&t=0'")
    cursor_on("tag=Convoy")
    check(browser.wait_for("document.querySelector('#tabs button[aria-current=page]').dataset.page === '2' && "
                           "!!document.querySelector(\"#stage svg .tag.pointed[data-tag='2']\")"),
          "the tag's first showing is not marked: %r" % browser.evaluate("document.body.dataset.pointed"))

    def shown_in_editor(click, text):
        browser.evaluate(click)
        asked = client.expect(lambda m: m.get("method") == "window/showDocument")
        line = typed.split("\n").index(next(l for l in typed.split("\n") if text in l))
        check(asked and asked["params"]["uri"] == uri and asked["params"]["takeFocus"] is True and
              asked["params"]["selection"]["start"] == {"line": line, "character": 0} and
              asked["params"]["selection"]["end"]["line"] == line,
              "a click on %s did not show line %d: %r" % (text, line, asked))
        if asked:
            client.send({"id": asked["id"], "result": {"success": True}})

    shown_in_editor("Array.from(document.querySelectorAll('#commands li')).find(l => l.textContent.includes('c_tag=20')).click()",
                    "c_tag=20 2 270 260")
    start = browser.evaluate("(() => { const r = document.querySelector(\"#stage svg .tag[data-tag='2']\").getBoundingClientRect(); "
                             "return [r.left + r.width / 2, r.top + r.height / 2]; })()")
    browser.send("Input.dispatchMouseEvent", type="mousePressed", x=start[0], y=start[1], button="left", clickCount=1)
    browser.send("Input.dispatchMouseEvent", type="mouseReleased", x=start[0], y=start[1], button="left", clickCount=1)
    shown_in_editor("void 0", "tag=Convoy")

    # A notice, of a box typed on an object the mission lacks: a click on it shows the first
    # command of its moment, that box's line.
    line = typed[:typed.index("a_id=20 3")].count("\n")
    character = typed.split("\n")[line].index("a_id=20 3") + len("a_id=20 ")
    version += 1
    client.notify("textDocument/didChange", {
        "textDocument": {"uri": uri, "version": version},
        "contentChanges": [{"range": {"start": {"line": line, "character": character},
                                      "end": {"line": line, "character": character + 1}}, "text": "99"}]})
    typed = typed.replace("a_id=20 3", "a_id=20 99")
    check(browser.wait_for("Array.from(document.querySelectorAll('#notices a')).some(a => a.textContent.includes('object 99'))"),
          "the notice was never shown: %r" % browser.evaluate("byId('notices').textContent"))
    shown_in_editor("Array.from(document.querySelectorAll('#notices a')).find(a => a.textContent.includes('object 99')).click()",
                    "a_id=20 99")

    # The refusal's own line in the log is the browser telling of the status.
    errors = [e for e in browser.console_errors() if "status of 412" not in e]
    check(not errors, "the console has errors: %r" % errors)
finally:
    if browser:
        browser.close()
    if client:
        status = client.close()
        check(status == 0, "drevolt-lsp ended with status %r" % status)
        # Under ThreadSanitizer, a race is told here (the server ends without waiting for its threads).
        check(not any("Sanitizer" in line for line in client.told), "drevolt-lsp told:\n" + "".join(client.told))

sys.exit(report())
