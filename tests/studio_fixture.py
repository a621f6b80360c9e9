"""What the studio's scripts of one concern each share, beside studio_client: a folder of their
own holding the example source, the studios started there ended with the test, the source an
edit makes. Every wait is bounded.

A script calls run(test) with a function of a `setting`; its arguments are
BRIEFPLAY DREVOLT EXAMPLE_SOURCE."""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from studio_client import report, studio  # noqa: E402

briefplay, drevolt, example = (os.path.abspath(a) for a in sys.argv[1:4])


# The source after {"edit": "shift", "page": 1, "from": 40, "by": 20}: page 1's commands from
# time 40 on, each the first of its kind in the source.
def shifted_on_page_one(text):
    for was, now in (("a_id=40 0", "a_id=60 0"), ("b_id=40 1", "b_id=60 1"), ("a_tag=40 0", "a_tag=60 0"),
                     ("b_tag=40 1", "b_tag=60 1"), ("end_cmds=400", "end_cmds=420")):
        text = text.replace(was, now, 1)
    return text


def bytes_of(path):
    with open(path, "rb") as f:
        return f.read()


class setting:
    def __init__(self, folder):
        self.folder = folder
        self.source = os.path.join(folder, "mission.b")
        with open(example, encoding="latin-1") as f:
            self.original = f.read()
        shutil.copy(example, self.source)
        self.servers = []

    # A studio of the folder's source (or `played`), ended with the test.
    def start(self, *args, played="mission.b"):
        server = studio(briefplay, self.folder, *args, played=played)
        self.servers.append(server)
        return server

    def printed_json(self):
        return subprocess.run([briefplay, "--json", "mission.b"], cwd=self.folder, capture_output=True, timeout=10).stdout


def run(test):
    folder = tempfile.mkdtemp(prefix="briefplay-studio-")
    try:
        here = setting(folder)
        try:
            test(here)
        finally:
            for server in here.servers:
                server.kill()
    finally:
        shutil.rmtree(folder, ignore_errors=True)
    sys.exit(report())
