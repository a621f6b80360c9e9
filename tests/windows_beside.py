#!/usr/bin/env python3
"""The Windows programs (under Wine) beside other programs. A file that another Windows program
holds open (sharing reading, not writing or deleting) is never written over: the program says so
in one line, ends with status 1, and the file stays whole. A source saved in place again and again
while briefplay or briefedit reads it gives what the Linux program gives for one of the saves (or
the empty file a save starts with), or the note that it kept changing: never a crash, never an
answer of a torn source.

usage: windows_beside.py LINUX_BIN_DIR WINDOWS_RUN_DIR EXAMPLE_SOURCE"""
import os
import shutil
import subprocess
import sys
import tempfile
import threading

from script_checks import check, failures, report

linux_build, windows_run, example = (os.path.abspath(a) for a in sys.argv[1:4])
linux = {p: os.path.join(linux_build, folder, p) for folder, p in
         (("assembler", "drevolt"), ("playback", "briefplay"), ("edit", "briefedit"))}
windows = {p: os.path.join(windows_run, p) for p in ("drevolt", "briefplay", "briefedit", "hold_open")}
make_mission = os.path.join(linux_build, "bench", "make_mission")


# Each: the file held, the program and its arguments, in a folder holding mission.b and mission.bRF.
held_runs = [
    ("mission.bRF", "drevolt", ["-f", "mission.b"]),
    ("mission.bRF", "drevolt", ["-f", "-o", "mission.bRF", "mission.b"]),
    ("mission.b", "briefedit", ["mission.b", "shift", "1", "0", "10"]),
]


def beside_a_holder(folder):
    for name, program, arguments in held_runs:
        what = "%s %s with %s held" % (program, " ".join(arguments), name)
        shutil.rmtree(folder, ignore_errors=True)
        os.makedirs(folder)
        shutil.copy(example, os.path.join(folder, "mission.b"))
        subprocess.run([linux["drevolt"], "-q", "mission.b"], cwd=folder, check=True, stderr=subprocess.DEVNULL)
        before = open(os.path.join(folder, name), "rb").read()
        holder = subprocess.Popen([windows["hold_open"], name], cwd=folder, stdin=subprocess.PIPE,
                                  stdout=subprocess.PIPE, text=True)
        try:
            said = holder.stdout.readline().strip()
            check(said == "held", "%s: the holder did not hold the file (%r)" % (what, said))
            done = subprocess.run([windows[program], *arguments], cwd=folder, capture_output=True, text=True,
                                  timeout=120)
        finally:
            holder.stdin.close()
            holder.wait(timeout=60)
        lines = done.stderr.splitlines()
        check(len(lines) == 1 and lines[0].endswith(": it is open in another program"),
              "%s: not one line saying the file is open in another program: %r" % (what, done.stderr))
        check(done.returncode == 1, "%s: status %d, not 1" % (what, done.returncode))
        check(open(os.path.join(folder, name), "rb").read() == before, "%s: the file is not whole" % what)
        check(sorted(os.listdir(folder)) == ["mission.b", "mission.bRF"], "%s: files left: %s"
              % (what, sorted(os.listdir(folder))))


def version(text, k):
    """The source as save k leaves it: page 1 ends at 9000 + k ticks."""
    return text.replace("end_cmds=9999", "end_cmds=%d" % (9000 + k), 1).encode("latin-1")


# Each: a program that reads its source once it holds still, and its arguments on mission.b.
changing_runs = [
    ("briefplay", ["--json", "mission.b"]),
    ("briefedit", ["-n", "mission.b", "shift", "1", "0", "10"]),
]
SAVES = 2  # versions saved in turn
RUNS = 6  # runs of each program while the writer saves


def answer(program, arguments, folder):
    done = subprocess.run([program, *arguments], cwd=folder, capture_output=True, timeout=120)
    return done.returncode, done.stdout, done.stderr


def while_it_changes(folder):
    shutil.rmtree(folder, ignore_errors=True)
    os.makedirs(folder)
    source = os.path.join(folder, "mission.b")
    subprocess.run([make_mission, "source", "1600000", source], check=True, timeout=60)
    text = open(source, encoding="latin-1").read()
    check("end_cmds=9999" in text, "the generated source has no page ending at 9999")
    versions = [version(text, k) for k in range(SAVES)]
    # As each program words it: briefplay's note, briefedit's.
    kept_changing = b"kept changing while it was read"
    for program, arguments in changing_runs:
        # What the Linux program gives for each save and for the empty file each save starts
        # with (which holds still for a moment, on Linux too), read when it holds still.
        expected = set()
        for data in versions + [b""]:
            open(source, "wb").write(data)
            expected.add(answer(linux[program], arguments, folder)[:2])
        check(len(expected) == SAVES + 1, "%s: the saves give the same answer" % program)

        stop = threading.Event()

        def save_again_and_again():
            k = 0
            while not stop.is_set():
                k += 1
                fd = os.open(source, os.O_WRONLY | os.O_TRUNC)
                try:  # in pieces, each its own write, so that a reader meets it half made
                    data = versions[k % SAVES]
                    for at in range(0, len(data), 16384):
                        os.write(fd, data[at:at + 16384])
                finally:
                    os.close(fd)
                stop.wait(0.05)  # held still a moment, as between an editor's saves

        writer = threading.Thread(target=save_again_and_again)
        writer.start()
        try:
            for run in range(RUNS):
                what = "%s %s, run %d while the source changes" % (program, " ".join(arguments), run + 1)
                status, out, told = answer(windows[program], arguments, folder)
                check((status, out) in expected or (status == 1 and kept_changing in told),
                      "%s: status %d, an answer of no save, nor that it kept changing: %r" % (what, status, told[-300:]))
        finally:
            stop.set()
            writer.join(timeout=60)


work = tempfile.mkdtemp(prefix="windows-beside-")
try:
    beside_a_holder(os.path.join(work, "held"))
    while_it_changes(os.path.join(work, "changing"))
finally:
    shutil.rmtree(work, ignore_errors=True)
sys.exit(report())
