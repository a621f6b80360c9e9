#!/usr/bin/env python3
"""Whole-process benchmark: what a user waits for, beside copying the same bytes.

Runs drevolt (writing the file and with --check), debrief (to standard output, with -o and on
one processor) and briefview's start-up to its menu on generated realistic inputs, and, as
floors, cp and dd conv=fsync of the same bytes (cat for the viewer): dd as a plain
`dd conv=fsync` runs it, in blocks of 512 bytes, and in blocks of a megabyte, which leaves
little but the copy and the sync. Warm cache; every command of a group runs in turn, RUNS
times, and the median counts. Peak memory is the process's maximum resident set (getrusage of
the child).

With --against COMMIT, that commit is built into a temporary folder (a detached worktree and
its own build, of this build's type) and its drevolt and debrief run beside this checkout's,
alternated, on the same inputs; each line gives the median of the ratios of the runs in pairs
(this checkout's time over the commit's). --against-build DIR takes a build already made.

usage: bench/whole_process.py [--build build/default] [--sizes 1,4,16] [--runs 7]
                              [--crafted] [--viewer-mb 61] [--against COMMIT | --against-build DIR]
"""
import argparse
import fcntl
import os
import select
import shutil
import signal
import statistics
import subprocess
import struct
import sys
import tempfile
import termios
import time

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
MB = 1_000_000


def spawn_and_wait(argv, stdout=None):
    """Seconds of one run; fails loudly on an exit status above 2."""
    actions = [(os.POSIX_SPAWN_OPEN, 0, os.devnull, os.O_RDONLY, 0)]
    target = stdout or os.devnull
    actions.append((os.POSIX_SPAWN_OPEN, 1, target, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644))
    actions.append((os.POSIX_SPAWN_OPEN, 2, os.devnull, os.O_WRONLY, 0))
    start = time.perf_counter()
    pid = os.posix_spawn(argv[0], argv, os.environ, file_actions=actions)
    _, status = os.waitpid(pid, 0)
    elapsed = time.perf_counter() - start
    code = os.waitstatus_to_exitcode(status)
    if code not in (0, 2):
        sys.exit(f"{' '.join(argv)} exited with {code}")
    return elapsed


def peak_of(argv, stdout=None):
    """Peak resident kilobytes of one run, as /usr/bin/time counts them. (The spawning process's
    own count would include this interpreter's, which the child shares until its exec.)"""
    with tempfile.NamedTemporaryFile("r") as report:
        spawn_and_wait(["/usr/bin/time", "-f", "%M", "-o", report.name] + argv, stdout)
        return int(report.read().split()[-1])


def viewer_to_menu(viewer, path):
    """Seconds from start until the menu's last item is on the screen, and the peak resident
    kilobytes until then."""
    master, slave = os.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    env = dict(os.environ, TERM="xterm-256color", LC_ALL="C.UTF-8")
    actions = [(os.POSIX_SPAWN_DUP2, slave, 0), (os.POSIX_SPAWN_DUP2, slave, 1),
               (os.POSIX_SPAWN_DUP2, slave, 2), (os.POSIX_SPAWN_CLOSE, master)]
    start = time.perf_counter()
    pid = os.posix_spawn(viewer, [viewer, path], env, file_actions=actions, setsid=True)
    os.close(slave)
    seen, elapsed = b"", None
    deadline = start + 30
    while elapsed is None and time.perf_counter() < deadline:
        ready, _, _ = select.select([master], [], [], 1)
        if not ready:
            continue
        try:
            seen += os.read(master, 65536)
        except OSError:
            break
        if b"Another briefing" in seen:
            elapsed = time.perf_counter() - start
            with open(f"/proc/{pid}/status") as status:
                peak = next(int(line.split()[1]) for line in status if line.startswith("VmHWM:"))
    os.kill(pid, signal.SIGTERM)
    while True:  # drain what the terminal's restoration writes, until the child has gone
        try:
            if not os.read(master, 65536):
                break
        except OSError:
            break
    os.waitpid(pid, 0)
    os.close(master)
    if elapsed is None:
        sys.exit(f"briefview showed no menu for {path}")
    return elapsed, peak


class command:
    """run() gives seconds, or seconds and peak kilobytes; peak() the peak kilobytes."""
    def __init__(self, label, run, peak=None, prepare=lambda: None):
        self.label, self.run, self.peak, self.prepare = label, run, peak, prepare
        self.times, self.peaks = [], []

    def median(self):
        return statistics.median(self.times)


def remove(path):
    return lambda: os.path.exists(path) and os.unlink(path)


def measure(group, runs):
    for c in group:  # a warm-up run of each: warm cache, pages of the programs loaded
        c.prepare()
        c.run()
    for _ in range(runs):
        for c in group:
            c.prepare()
            result = c.run()
            if isinstance(result, tuple):
                result, peak = result
                c.peaks.append(peak)
            c.times.append(result)
    for c in group:
        c.prepare()
        if c.peak:
            c.peaks.append(c.peak())
            c.prepare()


def tool(label, argv, stdout=None, prepare=lambda: None):
    return command(label, lambda: spawn_and_wait(argv, stdout), lambda: peak_of(argv, stdout), prepare)


def make_inputs(build, work, sizes, viewer_mb):
    maker = os.path.join(build, "bench", "make_mission")
    inputs = {}
    for mb in sorted(set(sizes) | ({viewer_mb, 1} if viewer_mb else set())):
        source = os.path.join(work, f"mission{mb}.b")
        briefing = os.path.join(work, f"mission{mb}.brf")
        for kind, path in (("source", source), ("briefing", briefing)):
            spawn_and_wait([maker, kind, str(mb * MB), path])
        inputs[mb] = (source, briefing)
    return inputs


def crafted_inputs(work, mb):
    """A tag section of nothing but empty tags, and pages of op-1 commands that are all lost."""
    def word(*ws):
        return b"".join(struct.pack("<h", w) for w in ws)
    header = [2, 0, 0, 0, 212, 1, 0, 0, 0, 212, 1] + [0] * 10 + [0, 0, 0, 212, 1] * 3 + [0] * 10
    header += [12, 0, 24, 212, 0]

    def briefing(pages, tag_fill):
        out = word(2, 0, 1) + word(*header, len(pages), 250)
        for k, commands in enumerate(pages):
            head = word(len(commands), 0, 0) if k == 0 else word(1, len(commands), 0, 1)
            out += head + word(*commands)
        out += word(0, 0, 0, 0) + bytes(192) + word(32) + bytes(tag_fill)
        return out + word(32, 0) + bytes(32)

    fill = os.path.join(work, f"tag_fill{mb}.brf")
    with open(fill, "wb") as f:
        f.write(briefing([[0, 41]], int(mb * MB)))
    lost = os.path.join(work, f"lost_commands{mb}.brf")
    per_page = 32766 // 2 * 2  # words: op-1 commands (time, op), then the end command
    page = [0, 1] * ((per_page - 2) // 2) + [0, 41]
    with open(lost, "wb") as f:
        f.write(briefing([page] * max(1, int(mb * MB) // (2 * len(page))), 0))
    return fill, lost


def crafted_sources(work, mb):
    """Sources that make reading ahead guess in vain: a section opened and closed on every two
    lines, and texts whose lines look like openings of sections and records."""
    small = os.path.join(work, f"small_sections{mb}.b")
    with open(small, "w") as f:
        f.write(":object_data\n:eobject_data\n" * (int(mb * MB) // 27))
    paragraph = "text=a\n" + ":object\n:page\n:object_data\n" * 30 + "\n"
    lookalike = os.path.join(work, f"lookalike_openings{mb}.b")
    with open(lookalike, "w") as f:
        f.write(":text_data\n" + paragraph * (int(mb * MB) // len(paragraph)) + ":etext_data\n")
    return small, lookalike


def build_of(commit, build, work):
    """The build folder of `commit`, made in `work` with this build's type."""
    source, folder = os.path.join(work, "against-source"), os.path.join(work, "against-build")
    subprocess.run(["git", "-C", ROOT, "worktree", "add", "--detach", "--quiet", source, commit], check=True)
    build_type = "RelWithDebInfo"
    with open(os.path.join(build, "CMakeCache.txt")) as cache:
        for line in cache:
            if line.startswith("CMAKE_BUILD_TYPE:"):
                build_type = line.strip().split("=", 1)[1]
    quiet = dict(stdout=subprocess.DEVNULL, check=True)
    subprocess.run(["cmake", "-S", source, "-B", folder, "-G", "Ninja", f"-DCMAKE_BUILD_TYPE={build_type}"], **quiet)
    subprocess.run(["cmake", "--build", folder, "-j", "6", "--target", "drevolt", "debrief"], **quiet)
    return folder


def remove_worktree(work):
    source = os.path.join(work, "against-source")
    if os.path.isdir(source):
        subprocess.run(["git", "-C", ROOT, "worktree", "remove", "--force", source], check=False)


def report_pairs(label, mb, ours, theirs, against):
    ratios = [a / b for a, b in zip(ours.times, theirs.times)]
    print(f"{label} | {mb:.1f} MB | {ours.median() * 1000:8.1f} ms | {against} {theirs.median() * 1000:8.1f} ms | "
          f"this / {against}: median {statistics.median(ratios):.2f}x (from {min(ratios):.2f} to {max(ratios):.2f})",
          flush=True)


def report_row(label, mb, c, floors):
    t = c.median()
    peak = max(c.peaks) / 1024
    cells = [label, f"{mb:.1f} MB", f"{t * 1000:8.1f} ms", f"{mb / t:7.0f} MB/s"]
    cells += [f"{t / f.median():5.1f}x {f.label}" for f in floors]
    cells.append(f"peak {peak:6.1f} MB ({peak / mb:4.2f}x input)")
    print(" | ".join(cells), flush=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__, formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--build", default=os.path.join(ROOT, "build", "default"))
    parser.add_argument("--sizes", default="1,4,16")
    parser.add_argument("--runs", type=int, default=7)
    parser.add_argument("--viewer-mb", type=int, default=61, help="0: no viewer run")
    parser.add_argument("--crafted", default="", help="sizes of the crafted inputs, e.g. 1,16")
    parser.add_argument("--against", help="a commit to build and run beside this checkout")
    parser.add_argument("--against-build", help="the build folder of an earlier commit, already made")
    args = parser.parse_args()
    sizes = [int(s) for s in args.sizes.split(",")]
    drevolt = os.path.join(args.build, "assembler", "drevolt")
    debrief = os.path.join(args.build, "debrief", "debrief")
    briefview = os.path.join(args.build, "viewer", "briefview")
    cp, dd, cat, taskset = (shutil.which(n) for n in ("cp", "dd", "cat", "taskset"))

    work = tempfile.mkdtemp(prefix="whole_process.", dir=os.environ.get("BENCH_DIR"))
    try:
        inputs = make_inputs(args.build, work, sizes, args.viewer_mb)
        if args.against or args.against_build:
            compare(args, inputs, sizes, work)
            return
        copy, out = os.path.join(work, "copy"), os.path.join(work, "out.b")

        def floors_for(path):
            dd_with = lambda *block: [dd, f"if={path}", f"of={copy}", *block, "conv=fsync", "status=none"]
            return (tool("cp", [cp, path, copy], prepare=remove(copy)),
                    tool("dd conv=fsync", dd_with(), prepare=remove(copy)),
                    tool("dd bs=1M conv=fsync", dd_with("bs=1M"), prepare=remove(copy)))

        example = os.path.join(work, "mission.b")
        shutil.copy(os.path.join(ROOT, "examples", "mission.b"), example)
        small = tool("drevolt", [drevolt, example], prepare=remove(example + "RF"))
        small_cp = floors_for(example)[0]
        measure([small, small_cp], args.runs)
        size = os.path.getsize(example) / MB
        print(f"bundled example ({os.path.getsize(example)} bytes): drevolt {small.median() * 1000:.2f} ms, "
              f"{small.median() / small_cp.median():.2f}x cp", flush=True)

        medians = {}
        for mb in sizes:
            source, briefing = inputs[mb]
            floors = floors_for(source)
            run = tool("drevolt", [drevolt, source], prepare=remove(source + "RF"))
            check = tool("drevolt --check", [drevolt, "--check", source])
            measure([run, check, *floors], args.runs)
            report_row("drevolt", os.path.getsize(source) / MB, run, floors)
            report_row("drevolt --check", os.path.getsize(source) / MB, check, floors)
            medians[("drevolt", mb)] = run.median()

            floors = floors_for(briefing)
            to_stdout = tool("debrief", [debrief, briefing], out, remove(out))
            to_file = tool("debrief -o", [debrief, briefing, "-o", out], prepare=remove(out))
            alone = [tool("debrief, one processor", [taskset, "-c", "0", debrief, briefing], out, remove(out))] if taskset else []
            measure([to_stdout, to_file, *alone, *floors], args.runs)
            size = os.path.getsize(briefing) / MB
            for row in (to_stdout, to_file, *alone):
                report_row(row.label, size, row, floors)
            medians[("debrief", mb)] = to_stdout.median()

        for name in ("drevolt", "debrief"):
            for small_mb, large_mb in zip(sizes, sizes[1:]):
                ratio = medians[(name, large_mb)] / medians[(name, small_mb)]
                print(f"{name}: {large_mb / small_mb:g}x the input ({small_mb} to {large_mb} MB) takes "
                      f"{ratio:.2f}x the time", flush=True)

        if args.viewer_mb:
            views = {}
            for mb in (1, args.viewer_mb):
                briefing = inputs[mb][1]
                view = command("briefview", lambda b=briefing: viewer_to_menu(briefview, b))
                floor = tool("cat", [cat, briefing])
                measure([view, floor], args.runs)
                report_row("briefview to menu", os.path.getsize(briefing) / MB, view, [floor])
                views[mb] = view.median()
            print(f"briefview: the menu on {args.viewer_mb} MB takes {views[args.viewer_mb] / views[1]:.2f}x "
                  "the time on 1 MB", flush=True)

        if args.crafted:
            for mb in [int(s) for s in args.crafted.split(",")]:
                fill, lost = crafted_inputs(work, mb)
                small, lookalike = crafted_sources(work, mb)
                for label, argv, made in (("debrief tag fill", [debrief, fill], out),
                                          ("debrief lost commands", [debrief, lost], out),
                                          ("drevolt small sections", [drevolt, small], small + "RF"),
                                          ("drevolt lookalike openings", [drevolt, lookalike], lookalike + "RF")):
                    path = argv[1]
                    run = tool(label, argv, out if made == out else None, remove(made))
                    cp_f = floors_for(path)[0]
                    measure([run, cp_f], max(1, args.runs // 2))
                    report_row(label, os.path.getsize(path) / MB, run, [cp_f])
    finally:
        remove_worktree(work)
        shutil.rmtree(work, ignore_errors=True)


def compare(args, inputs, sizes, work):
    """This checkout's drevolt and debrief beside an earlier build's, in alternated pairs."""
    against = args.against or os.path.basename(os.path.normpath(args.against_build))
    theirs = args.against_build or build_of(args.against, args.build, work)
    out = os.path.join(work, "out.b")
    programs = {b: (os.path.join(b, "assembler", "drevolt"), os.path.join(b, "debrief", "debrief"))
                for b in (args.build, theirs)}
    for mb in sizes:
        source, briefing = inputs[mb]
        made = os.path.join(work, "made.brf")
        rows = []
        for label, argv, stdout, prepare in (
                ("drevolt", lambda d, _: [d, "-o", made, source], None, remove(made)),
                ("drevolt --check", lambda d, _: [d, "--check", source], None, lambda: None),
                ("debrief", lambda _, r: [r, briefing], out, remove(out))):
            pair = [tool(label, argv(*programs[b]), stdout, prepare) for b in (args.build, theirs)]
            measure(pair, args.runs)
            rows.append((label, pair))
        for label, (ours, older) in rows:
            report_pairs(label, os.path.getsize(source if label != "debrief" else briefing) / MB, ours, older, against)


if __name__ == "__main__":
    main()
