#!/usr/bin/env python3
"""The Windows programs (under Wine) beside the Linux ones, on the same inputs: every file they
write and every byte they print must be the same, names past ASCII too. The inputs are the bundled
example and generated missions, each from a source with LF line ends and one with CR LF; a
briefing file is made from each by the Linux drevolt.

usage: windows_outputs.py LINUX_BIN_DIR WINDOWS_RUN_DIR EXAMPLE_SOURCE
LINUX_BIN_DIR holds the Linux build's programs, WINDOWS_RUN_DIR the launchers of the Windows ones
(assembler/drevolt, ... and run/drevolt, ... of their build folders)."""
import filecmp
import os
import shutil
import subprocess
import sys
import tempfile

from script_checks import failures, report

linux_build, windows_run, example = (os.path.abspath(a) for a in sys.argv[1:4])
linux = {p: os.path.join(linux_build, folder, p) for folder, p in
         (("assembler", "drevolt"), ("debrief", "debrief"), ("playback", "briefplay"), ("edit", "briefedit"))}
windows = {p: os.path.join(windows_run, p) for p in linux}
make_mission = os.path.join(linux_build, "bench", "make_mission")

# Each run: a program and its arguments, in a folder holding mission.b and mission.bRF.
runs = [
    ("drevolt", ["-f", "-o", "out.bRF", "mission.b"]),
    ("drevolt", ["--check", "mission.b"]),
    ("drevolt", ["-o", "Миссия ☃ é.bRF", "mission.b"]),  # a name past ASCII, in the argument and on the disk
    ("debrief", ["missing ☃.brf"]),
    ("debrief", ["mission.bRF"]),
    ("debrief", ["mission.bRF", "-o", "back.b"]),
    ("briefplay", ["--json", "mission.bRF"]),
    ("briefplay", ["--json", "-o", "from-source.json", "mission.b"]),
    ("briefplay", ["--svg", "pictures", "mission.bRF"]),
    ("briefplay", ["--at", "1:40", "-o", "moment.svg", "mission.b"]),
    ("briefplay", ["--html", "page.html", "mission.bRF"]),
    ("briefedit", ["-n", "mission.b", "shift", "1", "0", "10"]),
    ("briefedit", ["mission.b", "shift", "1", "0", "10"]),
]


def sources(folder):
    """The inputs by name: the example and two generated missions, each with LF and CR LF."""
    made = {"example": open(example, "rb").read()}
    for size in (12000, 200000):
        out = os.path.join(folder, "generated-%d.b" % size)
        subprocess.run([make_mission, "source", str(size), out], check=True)
        made["generated %d" % size] = open(out, "rb").read()
    both = {}
    for name, text in made.items():
        lf = text.replace(b"\r\n", b"\n")
        both[name + ", LF"] = lf
        both[name + ", CR LF"] = lf.replace(b"\n", b"\r\n")
    return both


def run_in(folder, programs, source, program, arguments):
    """What the run printed on standard output and standard error, its status, and the folder's
    files after it."""
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    with open(os.path.join(folder, "mission.b"), "wb") as out:
        out.write(source)
    subprocess.run([linux["drevolt"], "-q", "mission.b"], cwd=folder, check=True, stderr=subprocess.DEVNULL)
    done = subprocess.run([programs[program], *arguments], cwd=folder, capture_output=True, timeout=120)
    return done.stdout, done.stderr, done.returncode


work = tempfile.mkdtemp(prefix="windows-outputs-")
try:
    for name, source in sources(work).items():
        for program, arguments in runs:
            what = "%s %s on %s" % (program, " ".join(arguments), name)
            on_linux, on_windows = os.path.join(work, "linux"), os.path.join(work, "windows")
            linux_out = run_in(on_linux, linux, source, program, arguments)
            windows_out = run_in(on_windows, windows, source, program, arguments)
            if linux_out != windows_out:
                failures.append("%s: what it printed or its status differs (status %d on Linux, %d on Windows):\n%r\n%r"
                                % (what, linux_out[2], windows_out[2], linux_out[:2], windows_out[:2]))
            compared = filecmp.dircmp(on_linux, on_windows)
            differing = compared.left_only + compared.right_only + compared.diff_files
            for sub in compared.subdirs.values():
                differing += sub.left_only + sub.right_only + sub.diff_files
            if differing:
                failures.append("%s: files differ: %s" % (what, ", ".join(sorted(differing))))
finally:
    shutil.rmtree(work, ignore_errors=True)
sys.exit(report())
