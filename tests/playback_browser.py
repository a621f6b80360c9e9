#!/usr/bin/env python3
"""briefplay's web page in headless Chromium. A page of the test's own, served with it from a
loopback server, opens the briefing page in frames at two fragments and compares what each
draws (from the DOM) with the core's own state and picture; it presses play and sees the time
and the fragment advance. The browser's console must stay free of errors.

usage: playback_browser.py CHROMIUM BRIEFPLAY DREVOLT EXAMPLE_SOURCE"""
import functools
import http.server
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile
import threading

chromium, briefplay, drevolt, example = sys.argv[1], *(os.path.abspath(a) for a in sys.argv[2:5])
failures = []

HARNESS = """<!DOCTYPE html>
<html><body><pre id="result">pending</pre>
<script>
"use strict";
function open(fragment) {
  return new Promise(done => {
    const frame = document.createElement("iframe");
    frame.width = 1000; frame.height = 900;
    frame.onload = () => done(frame);
    frame.src = "briefing.html" + fragment;
    document.body.appendChild(frame);
  });
}
function drawn(frame) {
  const doc = frame.contentDocument, svg = doc.querySelector("#stage svg");
  const text = part => { const g = svg.querySelector("g." + part); return g ? Number(g.dataset.text) : null; };
  const slots = (selector, key) => Array.from(svg.querySelectorAll(selector)).map(e => [e.dataset.slot, Number(e.dataset[key])]);
  return {page: Number(svg.dataset.page), header: text("header"), main: text("main"),
          boxes: slots("rect.box", "object"), tags: slots("text.tag", "tag"),
          svg: svg.outerHTML, slider: Number(doc.getElementById("slider").value),
          fragment: frame.contentWindow.location.hash};
}
const wait = ms => new Promise(done => setTimeout(done, ms));
(async () => {
  const result = {};
  try {
    result.first = drawn(await open("#page=2&t=150"));
    result.second = drawn(await open("#page=1&t=40"));
    result.third = drawn(await open("#page=3&t=400"));
    const playing = await open("#page=3&t=0");
    playing.contentDocument.getElementById("play").click();
    await wait(1500);
    result.played = drawn(playing);
  } catch (e) {
    result.error = String(e);
  }
  document.getElementById("result").textContent = JSON.stringify(result);
})();
</script></body></html>
"""


def check(condition, what):
    if not condition:
        failures.append(what)


def run(*args, cwd):
    return subprocess.run(list(args), cwd=cwd, check=True, capture_output=True, text=True).stdout


class quiet_handler(http.server.SimpleHTTPRequestHandler):
    def log_message(self, *args):
        pass


folder = tempfile.mkdtemp(prefix="briefplay-browser-")
server = None
try:
    shutil.copy(example, os.path.join(folder, "mission.b"))
    run(drevolt, "mission.b", cwd=folder)
    run(briefplay, "--html", "briefing.html", "mission.bRF", cwd=folder)
    timeline = json.loads(run(briefplay, "--json", "mission.bRF", cwd=folder))
    with open(os.path.join(folder, "harness.html"), "w") as f:
        f.write(HARNESS)

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), functools.partial(quiet_handler, directory=folder))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    url = "http://127.0.0.1:%d/harness.html" % server.server_address[1]

    flags = ["--headless", "--disable-gpu", "--disable-quic", "--no-first-run", "--disable-background-networking",
             "--disable-component-update", "--disable-sync", "--user-data-dir=" + os.path.join(folder, "profile"),
             "--enable-logging=stderr", "--v=0", "--virtual-time-budget=10000", "--dump-dom"]
    if os.geteuid() == 0:
        flags.append("--no-sandbox")  # Chromium's sandbox refuses to run as root
    browser = subprocess.run([chromium, *flags, url], capture_output=True, text=True, timeout=120,
                             stdin=subprocess.DEVNULL)
    found = re.search(r'<pre id="result">(.*?)</pre>', browser.stdout, re.S)
    check(found is not None, "no result in the page:\n" + browser.stdout[-2000:] + browser.stderr[-2000:])
    result = json.loads(found.group(1).replace("&quot;", '"').replace("&lt;", "<").replace("&gt;", ">")
                        .replace("&amp;", "&")) if found else {}
    check("error" not in result, "the harness failed: %s" % result.get("error"))
    errors = [line for line in browser.stderr.splitlines() if "CONSOLE" in line]
    check(not errors, "the console has messages:\n" + "\n".join(errors))

    def core_state(page, time):
        """The core's state at a moment: that of the last step acting by then."""
        steps = [s for s in timeline["pages"][page - 1]["steps"] if s["time"] <= time]
        steps.sort(key=lambda s: s["time"])
        return steps[-1]["state"]

    for name, page, time in (("first", 2, 150), ("second", 1, 40), ("third", 3, 400)):
        shown = result.get(name)
        if not shown:
            failures.append("nothing drawn at page %d time %d" % (page, time))
            continue
        state = core_state(page, time)
        check(shown["page"] == page, "%s: page %s shown" % (name, shown["page"]))
        check(shown["header"] == state["header"] and shown["main"] == state["main"],
              "%s: texts %s/%s drawn, the core has %s/%s" % (name, shown["header"], shown["main"],
                                                              state["header"], state["main"]))
        boxes = [["abcd"[k], b] for k, b in enumerate(state["boxes"]) if b is not None]
        check(shown["boxes"] == boxes, "%s: boxes %s drawn, the core has %s" % (name, shown["boxes"], boxes))
        tags = [["abcde"[k], t["tag"]] for k, t in enumerate(state["tags"]) if t is not None]
        check(shown["tags"] == tags, "%s: tags %s drawn, the core has %s" % (name, shown["tags"], tags))
        check(shown["slider"] == time, "%s: the slider stands at %s" % (name, shown["slider"]))
        # The very picture that --at draws for the moment, but for the time it names.
        picture = run(briefplay, "--at", "%d:%d" % (page, time), "mission.bRF", cwd=folder)
        strip = lambda svg: re.sub(r' data-time="\d+"|<title>.*?</title>|\s', "", re.sub(r"></rect>", "/>", svg))
        check(strip(shown["svg"]) == strip(picture), "%s: the page's picture differs from --at's:\n%s\n%s" %
              (name, shown["svg"], picture))

    played = result.get("played", {})
    check(played.get("slider", 0) > 0, "play did not move the time: %s" % played.get("slider"))
    check(re.fullmatch(r"#page=3&t=[1-9]\d*", played.get("fragment", "")),
          "the fragment does not follow the playing: %s" % played.get("fragment"))
finally:
    if server:
        server.shutdown()
    shutil.rmtree(folder, ignore_errors=True)

for f in failures:
    print("FAILED: " + f)
print("%d passed, %d failed" % (0 if failures else 1, 1 if failures else 0))
sys.exit(1 if failures else 0)
