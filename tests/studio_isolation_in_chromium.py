#!/usr/bin/env python3
"""Two studios in one headless Chromium, and another local server beside them: each studio's page
follows its own saves and edits its own source, whichever was opened last; a page of the other
server that frames a studio gets no studio in its frame; and the other server never receives a
token. Every wait is bounded.

usage: studio_isolation_in_chromium.py CHROMIUM BRIEFPLAY EXAMPLE_SOURCE"""
import http.server
import os
import shutil
import sys
import tempfile
import threading

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import devtools_pipe  # noqa: E402
from editor_saves import save_by_rename  # noqa: E402
from bounded_wait import until  # noqa: E402
from studio_client import check, report, studio  # noqa: E402

chromium, briefplay, example = sys.argv[1], *(os.path.abspath(a) for a in sys.argv[2:4])
original = open(example, encoding="latin-1").read()
folder = tempfile.mkdtemp(prefix="briefplay-studio-isolation-")
servers, browser, other = [], None, None
heard = []  # every request the other server got: its line and headers


class other_site(http.server.BaseHTTPRequestHandler):
    framed = ""

    def do_GET(self):
        heard.append(self.requestline + "\n" + str(self.headers))
        page = ('<!DOCTYPE html><html><body><iframe id="f" src="%s"></iframe></body></html>' % other_site.framed).encode()
        self.send_response(200)
        self.send_header("Content-Type", "text/html")
        self.send_header("Content-Length", str(len(page)))
        self.end_headers()
        self.wfile.write(page)

    def log_message(self, *args):
        pass


try:
    studios = []
    for name in ("a", "b"):
        os.mkdir(os.path.join(folder, name))
        shutil.copy(example, os.path.join(folder, name, "mission.b"))
        studios.append(studio(briefplay, os.path.join(folder, name)))
        studios[-1].folder = os.path.join(folder, name)
    servers = list(studios)
    browser = devtools_pipe.browser(chromium, os.path.join(folder, "profile"))
    sessions = []
    for s in studios:
        browser.open(s.address)
        check(browser.wait_for("document.body && document.body.dataset.version === '1'", 10),
              "%s: the studio never took its first data" % s.address)
        sessions.append(browser.session)

    # Each page, the first opened as much as the last, follows its saves and edits its source.
    for k, (s, session) in enumerate(zip(studios, sessions)):
        browser.session = session
        source = os.path.join(s.folder, "mission.b")
        save_by_rename(source, original.replace("tag=Convoy", "tag=Convoy %d" % k))
        check(browser.wait_for("document.body.dataset.version === '2'"), "studio %d: the save never arrived" % k)
        browser.evaluate("edit({edit: 'shift', from: 40, by: 20})")
        check(until(lambda: b"end_cmds=420" in open(source, "rb").read(), 5),
              "studio %d: the edit was not written (%s)" % (k, browser.evaluate("byId('edit-status').textContent")))

    # Another local server's page frames the first studio, address, token and all.
    other = http.server.ThreadingHTTPServer(("127.0.0.1", 0), other_site)
    other_site.framed = studios[0].address
    threading.Thread(target=other.serve_forever, daemon=True).start()
    browser.open("http://127.0.0.1:%d/" % other.server_address[1])

    def framed_url():
        frames = browser.send("Page.getFrameTree")["frameTree"].get("childFrames", [])
        return frames[0]["frame"].get("url") if frames else None
    check(until(lambda: (framed_url() or "").startswith("chrome-error:"), 5),
          "the studio was shown in another site's frame: %r" % framed_url())
    check(heard, "the other server was never asked")
    check(not any(s.token in h for s in studios for h in heard), "the other server received a token:\n" + "\n".join(heard))
    for s in studios:
        s.ended_well()
except Exception as e:  # a broken protocol exchange is a failure, said plainly
    check(False, "%s: %s" % (type(e).__name__, e))
finally:
    if browser:
        browser.close()
    if other:
        other.shutdown()
    for s in servers:
        s.kill()
    shutil.rmtree(folder, ignore_errors=True)
sys.exit(report())
