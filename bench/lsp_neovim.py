#!/usr/bin/env python3
"""A keystroke to its diagnostics through Neovim: headless Neovim with the snippet shipped in
editors/neovim attached to drevolt-lsp on a realistic source of each size, a command's number
typed again and again (each time a warning comes or goes), timed from the buffer's change to
the diagnostics shown (bench/lsp_neovim.lua); the median and the slowest of KEYSTROKES.

usage: bench/lsp_neovim.py [--build build/default] [--sizes 1M] [--keystrokes 20] [--nvim nvim]
"""
import argparse
import os
import shutil
import statistics
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
UNITS = {"K": 1_000, "M": 1_000_000}


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "default"))
    parser.add_argument("--sizes", default="1M")
    parser.add_argument("--keystrokes", type=int, default=20)
    parser.add_argument("--nvim", default="nvim")
    args = parser.parse_args()
    folder = tempfile.mkdtemp(prefix="bench-lsp-neovim-")
    try:
        for size in args.sizes.split(","):
            source = os.path.join(folder, "mission%s.b" % size)
            subprocess.run([os.path.join(args.build, "bench", "make_mission"), "source",
                            str(int(float(size[:-1]) * UNITS[size[-1]]) if size[-1] in UNITS else int(size)), source],
                           check=True, stdout=subprocess.DEVNULL)
            lines = open(source, encoding="latin-1").read().split("\n")
            line = next(k for k, text in enumerate(lines) if text.strip().startswith("a_id=") and text.endswith(" 2"))
            times = os.path.join(folder, "times")
            env = dict(os.environ, SOURCE=source, LINE=str(line), TIMES=times, KEYSTROKES=str(args.keystrokes),
                       DREVOLT_LSP=os.path.join(args.build, "lsp", "drevolt-lsp"),
                       SNIPPET=os.path.join(ROOT, "editors", "neovim", "drevolt-lsp.lua"))
            subprocess.run([args.nvim, "--headless", "--clean", "-n", "-c",
                            "luafile " + os.path.join(ROOT, "bench", "lsp_neovim.lua")], env=env, check=True,
                           stdin=subprocess.DEVNULL, timeout=600)
            got = [float(t) for t in open(times).read().split()]
            print("%s source (%d bytes), %d keystrokes: median %.1f ms, slowest %.1f ms" %
                  (size, os.path.getsize(source), len(got), statistics.median(got), max(got)), flush=True)
    finally:
        shutil.rmtree(folder, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
