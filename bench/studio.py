#!/usr/bin/env python3
"""The studio's benchmark: what an author waits for and what the browser holds.

- save to page: briefplay --serve on the bundled example's source, open in headless Chromium
  (over the DevTools protocol), the source saved by rename SAVES times; each figure is the time
  from the rename to the page having drawn the new version (the page stamps it with Date.now()
  once it has, the same clock as the saving side's time.time()). The same for realistic sources
  of each of STUDIO_SIZES, a tag renamed each save, with the server's peak resident memory;
  Chromium asks for the page's data as it does (its own Accept-Encoding); then EDITS edits
  posted as the page posts them (a tag's words), undone and made again, each drawn, with the
  server's peak after them.
- change to page: drevolt-lsp spoken to as an editor speaks to it, its studio (briefing.openStudio)
  open in headless Chromium, a tag renamed by didChange CHANGES times, never saved, on realistic
  sources of each of STUDIO_SIZES; each figure is the time from the didChange sent to the page
  having drawn it.
- page size and --json against briefing size: realistic briefing files from make_mission of
  each size, the --html page's bytes and the peak resident memory of --html and of --json (to
  /dev/null, as /usr/bin/time counts it).

usage: bench/studio.py [--build build/default] [--chromium chromium] [--sizes 1K,16K,256K,1M,4M,16M]
                       [--saves 20] [--changes 20] [--studio-sizes 10K,200K,2M]
"""
import argparse
import http.client
import json
import os
import re
import shutil
import statistics
import subprocess
import sys
import tempfile
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
sys.path.insert(0, os.path.join(ROOT, "tests"))
import devtools_pipe  # noqa: E402
from editor_saves import save_by_rename  # noqa: E402
from lsp_editor import editor  # noqa: E402

UNITS = {"K": 1_000, "M": 1_000_000}


def size_of(text):
    return int(float(text[:-1]) * UNITS[text[-1]]) if text[-1] in UNITS else int(text)


def peak_kb(argv, cwd):
    with tempfile.NamedTemporaryFile("r") as report:
        subprocess.run(["/usr/bin/time", "-f", "%M", "-o", report.name, *argv], cwd=cwd, check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        return int(report.read().split()[-1])


def realistic_source(make_mission, folder, size):
    made = os.path.join(folder, "made.b")
    subprocess.run([make_mission, "source", str(size_of(size)), made], check=True, stdout=subprocess.DEVNULL)
    return open(made, encoding="latin-1").read()


def stamped_when_drawn(browser):
    """The page stamps the version once it has drawn the moment with the new data."""
    browser.evaluate("new MutationObserver(() => { window.arrived = Date.now(); })"
                     ".observe(document.body, {attributes: true, attributeFilter: ['data-version']})")


def peak_of(server):
    with open("/proc/%d/status" % server.pid) as status:
        return next(int(line.split()[1]) for line in status if line.startswith("VmHWM:"))


def edit_in_page(browser, address, edits):
    """EDITS edits made as the page posts them (a tag's words), then undone and made again,
    each waited for until the page has drawn it."""
    found = re.fullmatch(r"http://(127\.0\.0\.1):(\d+)/\?token=([0-9a-f]+)", address)
    host, port, token = found.group(1), int(found.group(2)), found.group(3)
    posts = [("/edit", {"edit": "tag", "number": 1, "text": "Edited %d" % k}) for k in range(edits)]
    posts += [("/undo", {})] * edits + [("/redo", {})] * edits
    for path, body in posts:
        version = int(browser.evaluate("document.body.dataset.version"))
        connection = http.client.HTTPConnection(host, port, timeout=60)
        connection.request("GET", "/page.json?since=%d&token=%s" % (version, token))
        etag = json.loads(connection.getresponse().read())["etag"]
        connection.request("POST", path + "?token=" + token, body=json.dumps(body).encode(),
                           headers={"Origin": "http://%s:%d" % (host, port), "If-Match": etag})
        answer = connection.getresponse()
        answer.read()
        connection.close()
        if answer.status != 200:
            sys.exit("%s answered %d" % (path, answer.status))
        if not browser.wait_for("Number(document.body.dataset.version) > %d" % version, 60):
            sys.exit("%s was never drawn" % path)


def save_to_page(briefplay, chromium, folder, saves, original, changed, edits=0):
    """Seconds from each save (by rename) of mission.b to the page drawing it, the server's
    peak resident kilobytes, and that peak again after EDITS edits, undone and made again."""
    source = os.path.join(folder, "mission.b")
    with open(source, "w", encoding="latin-1") as f:
        f.write(original)
    server = subprocess.Popen([briefplay, "--serve", "mission.b"], cwd=folder, stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, stdin=subprocess.DEVNULL, text=True)
    browser = devtools_pipe.browser(chromium, os.path.join(folder, "profile"))
    try:
        address = server.stdout.readline().strip()
        browser.open(address)
        if not browser.wait_for("document.body && document.body.dataset.version === '1'", 60):
            sys.exit("the studio never showed its first data")
        stamped_when_drawn(browser)
        latencies = []
        for k in range(saves):
            saved = time.time()
            save_by_rename(source, changed(original, k))
            if not browser.wait_for("document.body.dataset.version === '%d' && window.arrived" % (k + 2), 60):
                sys.exit("save %d never arrived" % (k + 1))
            latencies.append(browser.evaluate("window.arrived") / 1000 - saved)
        peak = peak_of(server)
        edit_in_page(browser, address, edits)
        return latencies, peak, peak_of(server)
    finally:
        browser.close()
        server.terminate()
        server.wait(timeout=10)


def change_to_page(drevolt_lsp, chromium, folder, changes, original, line_of, renamed):
    """Seconds from each didChange, which gives line `line_of` the text `renamed(k)`, to the page
    drawing it, in the studio drevolt-lsp opens."""
    uri = "file://" + os.path.join(folder, "unsaved.b")
    client = editor(drevolt_lsp)
    browser = devtools_pipe.browser(chromium, os.path.join(folder, "profile"))
    try:
        client.ask("initialize", {"processId": None, "rootUri": None, "capabilities": {}})
        client.notify("initialized", {})
        client.notify("textDocument/didOpen", {"textDocument": {"uri": uri, "languageId": "briefing", "version": 1,
                                                                "text": original}})
        asked = client.ask("workspace/executeCommand", {"command": "briefing.openStudio", "arguments": [uri]})
        address = client.expect(lambda m: m.get("id") == asked, 60)["result"]["url"]
        browser.open(address)
        if not browser.wait_for("document.body && document.body.dataset.version", 60):
            sys.exit("the studio never showed its first data")
        stamped_when_drawn(browser)
        latencies, line = [], original.split("\n")[line_of]
        for k in range(changes):
            shown = browser.evaluate("document.body.dataset.version")
            changed = time.time()
            client.notify("textDocument/didChange", {
                "textDocument": {"uri": uri, "version": k + 2},
                "contentChanges": [{"range": {"start": {"line": line_of, "character": 0},
                                              "end": {"line": line_of, "character": len(line)}}, "text": renamed(k)}]})
            line = renamed(k)
            if not browser.wait_for("document.body.dataset.version !== '%s' && window.arrived > %d" %
                                    (shown, int(changed * 1000) - 1), 60):
                sys.exit("change %d never arrived" % (k + 1))
            latencies.append(browser.evaluate("window.arrived") / 1000 - changed)
        return latencies
    finally:
        browser.close()
        client.close()


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "default"))
    parser.add_argument("--chromium", default="chromium")
    parser.add_argument("--sizes", default="1K,16K,256K,1M,4M,16M")
    parser.add_argument("--saves", type=int, default=20)
    parser.add_argument("--changes", type=int, default=20)
    parser.add_argument("--studio-sizes", default="10K,200K,2M", help="realistic sources saved in the studio")
    parser.add_argument("--edits", type=int, default=8, help="edits made in the studio after the saves")
    args = parser.parse_args()
    briefplay = os.path.join(args.build, "playback", "briefplay")
    drevolt_lsp = os.path.join(args.build, "lsp", "drevolt-lsp")
    make_mission = os.path.join(args.build, "bench", "make_mission")
    folder = tempfile.mkdtemp(prefix="bench-studio-")
    try:
        example = open(os.path.join(ROOT, "examples", "mission.b"), encoding="latin-1").read()
        latencies, _, _ = save_to_page(briefplay, args.chromium, folder, args.saves, example,
                                    lambda text, k: text.replace("tag=Convoy", "tag=Convoy %d" % k))
        print("save to page (the example, %d saves): median %.0f ms, slowest %.0f ms" %
              (len(latencies), 1000 * statistics.median(latencies), 1000 * max(latencies)))
        # Realistic sources, each save renaming a tag, the page asking as Chromium asks (its own
        # Accept-Encoding).
        print("| source | save to drawn, median | slowest | server peak | peak over the source | "
              "peak after %d edits, undone and made again |" % args.edits)
        print("|---|---|---|---|---|---|")
        for text in args.studio_sizes.split(","):
            original = realistic_source(make_mission, folder, text)
            latencies, peak, edited = save_to_page(briefplay, args.chromium, folder, args.saves, original,
                                                   lambda t, k: t.replace("Nav point 5\n", "Nav point 5 %d\n" % k, 1),
                                                   args.edits)
            print("| %.0f KB | %.0f ms | %.0f ms | %.1f MB | %.1f× | %.1f MB |" %
                  (len(original) / 1000, 1000 * statistics.median(latencies), 1000 * max(latencies), peak / 1000,
                   peak * 1000 / len(original), edited / 1000), flush=True)
        # The same sources in the studio of the language server, each change unsaved.
        print("| source | didChange to drawn, median | slowest |")
        print("|---|---|---|")
        for text in args.studio_sizes.split(","):
            original = realistic_source(make_mission, folder, text)
            tag = original[:original.index("Nav point 5\n")].count("\n")
            kept = original.split("\n")[tag]
            latencies = change_to_page(drevolt_lsp, args.chromium, folder, args.changes, original, tag,
                                       lambda k: kept + " %d" % k)
            print("| %.0f KB | %.0f ms | %.0f ms |" %
                  (len(original) / 1000, 1000 * statistics.median(latencies), 1000 * max(latencies)), flush=True)
        print("| briefing file | web page | page / file | --html peak | --json peak | --json peak over the smallest's |")
        print("|---|---|---|---|---|---|")
        floor = None
        for text in args.sizes.split(","):
            name = "b%s.brf" % text
            subprocess.run([make_mission, "briefing", str(size_of(text)), name], cwd=folder, check=True,
                           stdout=subprocess.DEVNULL)
            size = os.path.getsize(os.path.join(folder, name))
            html_peak = peak_kb([briefplay, "--html", "page.html", "-f", name], folder)
            page = os.path.getsize(os.path.join(folder, "page.html"))
            json_peak = peak_kb([briefplay, "--json", name], folder)
            floor = json_peak if floor is None else floor
            print("| %.0f KB | %.0f KB | %.1f× | %.1f MB | %.1f MB | %.2f× the file |" %
                  (size / 1000, page / 1000, page / size, html_peak / 1000, json_peak / 1000,
                   (json_peak - floor) * 1000 / size))
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    main()
