#!/usr/bin/env python3
"""The studio follows the saves: a save by rename or in place is served with a new ETag; a save
that does not play keeps the briefing shown and tells its diagnostic on the page; words that are
not UTF-8 reach the page as null.

usage: studio_following.py BRIEFPLAY DREVOLT EXAMPLE_SOURCE"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from editor_saves import line_of, save_by_rename, save_in_place  # noqa: E402
from studio_fixture import run  # noqa: E402
from studio_client import check  # noqa: E402
from bounded_wait import until  # noqa: E402


def test(here):
    printed = here.printed_json()
    s = here.start()
    etag = s.etag()
    save_by_rename(here.source, here.original.replace("tag=Red Leader", "tag=Blue Leader"))
    served = until(lambda: (lambda got: got if b"Blue Leader" in got else None)(s.request("/timeline.json")[1]), 5)
    check(served and s.etag() != etag, "the save is not served")
    good = served
    broken = here.original.replace("name=Red Leader", "nam=Red Leader\xe9", 1)  # a byte that is not UTF-8
    save_in_place(here.source, broken)
    told = b"mission.b:%d:" % line_of(broken, "nam=")
    check(until(lambda: told in s.request("/page.json")[1], 5), "the diagnostic is not in the page's data")
    _, served = s.request("/timeline.json")
    check(served == good, "a broken save replaced the briefing")

    save_by_rename(here.source, here.original.replace("\n", "\r\n"))
    check(until(lambda: s.request("/timeline.json")[1] == printed, 5), "the mended save is not served")

    # Words that are not UTF-8 reach the page as null, which it will not edit: the characters it
    # would show for those bytes would be written back in their place.
    save_in_place(here.source, here.original.replace("tag=Convoy", "tag=Fuel convoy\xe9"))

    def tags_on_the_page():
        words = json.loads(s.request("/page.json")[1]).get("words") or {}
        return words.get("tags") if None in (words.get("tags") or []) else None
    tags = until(tags_on_the_page, 5) or []
    check(tags.count(None) == 1 and "Gold Wing" in tags, "the words on the page: %r" % tags)


run(test)
