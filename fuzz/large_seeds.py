#!/usr/bin/env python3
"""Large seeds for the fuzzers, made fresh rather than kept in the repository: realistic
missions of a few hundred kilobytes (from bench's make_mission) and crafted files past the
16-bit counts, so that the fuzzers start beyond every fixed structure.

usage: fuzz/large_seeds.py MAKE_MISSION OUT_DIR   (writes OUT_DIR/fuzz_<target>/...)
"""
import os
import subprocess
import sys

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "bench"))
import whole_process  # noqa: E402  (the crafted briefing files)


def main():
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    maker, out = sys.argv[1], sys.argv[2]
    dirs = {name: os.path.join(out, name) for name in ("fuzz_assembler", "fuzz_debrief", "fuzz_viewer")}
    for d in dirs.values():
        os.makedirs(d, exist_ok=True)

    def make(kind, size, path):
        subprocess.run([maker, kind, str(size), path], check=True)

    make("source", 200_000, os.path.join(dirs["fuzz_assembler"], "realistic.b"))
    with open(os.path.join(dirs["fuzz_assembler"], "tags_past_32767.b"), "w") as f:
        f.write(":setup\n:esetup\n:tag_data\n" + "tag=\n" * 33000 + ":etag_data\n:efile\n")
    make("source", 200_000, os.path.join(dirs["fuzz_debrief"], "realistic.b"))
    make("briefing", 250_000, os.path.join(dirs["fuzz_debrief"], "realistic.brf"))
    make("briefing", 900_000, os.path.join(dirs["fuzz_viewer"], "realistic.brf"))
    # 35 000 empty tags, and pages of commands no source can give.
    tag_fill, lost = whole_process.crafted_inputs(dirs["fuzz_debrief"], 0.07)
    os.replace(lost, os.path.join(dirs["fuzz_debrief"], "lost_commands.brf"))
    os.replace(tag_fill, os.path.join(dirs["fuzz_debrief"], "empty_tags.brf"))


if __name__ == "__main__":
    main()
