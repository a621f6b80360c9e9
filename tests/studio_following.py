#!/usr/bin/env python3
"""The studio follows the saves: a save by rename or in place is served with a new ETag, and a
page that holds the version before gets only what it changed; a save that does not play keeps
the briefing shown and tells its diagnostic on the page; words that are not UTF-8 reach the page
as null.

usage: studio_following.py BRIEFPLAY DREVOLT EXAMPLE_SOURCE"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from editor_saves import line_of, save_by_rename, save_in_place  # noqa: E402
from studio_fixture import run  # noqa: E402
from studio_client import check  # noqa: E402
from bounded_wait import until  # noqa: E402


def applied(held, changes):
    """The briefing and words of `held` (all of /page.json) once `changes` are taken, as the
    page takes them."""
    data, words = json.loads(json.dumps(held["briefing"])), json.loads(json.dumps(held["words"]))
    data.update(changes.get("head", {}))
    lists = {"objects": data["objects"], "tags": data["tags"], "pages": data["pages"], "notices": data["notices"],
             "tag_words": words["tags"], "text_words": words["texts"]}
    for name, items in lists.items():
        change = changes.get(name)
        if change:
            del items[change["length"]:]
            items.extend([None] * (change["length"] - len(items)))
            for k, item in change["at"].items():
                items[int(k)] = item
    for key, picture in changes.get("texts", {}).items():
        if picture is None:
            data["texts"].pop(key, None)
        else:
            data["texts"][key] = picture
    return data, words


def test(here):
    printed = here.printed_json()
    s = here.start()
    etag = s.etag()
    held = json.loads(s.request("/page.json")[1])
    save_by_rename(here.source, here.original.replace("tag=Red Leader", "tag=Blue Leader"))
    served = until(lambda: (lambda got: got if b"Blue Leader" in got else None)(s.request("/timeline.json")[1]), 5)
    check(served and s.etag() != etag, "the save is not served")
    good = served

    # A page that holds the version before gets what the save changed, a tag and its words, and
    # with it holds what a page loaded now holds; one that holds nothing known gets it all.
    since = "/page.json?since=%d" % held["version"]
    changed = json.loads(s.request(since)[1])
    check("briefing" not in changed and set(changed.get("changes", {})) == {"tags", "tag_words"},
          "the changes of a renamed tag: %r" % changed.get("changes"))
    check(list(changed.get("changes", {}).get("tags", {}).get("at", {})) == ["0"], "the tags changed: %r" % changed)
    now = json.loads(s.request("/page.json")[1])
    check("changes" in changed and applied(held, changed["changes"]) == (now["briefing"], now["words"]),
          "the changes give another briefing")
    for asked in ("", "?since=x", "?since=-1", "?since=%d" % (now["version"] + 1)):
        check("briefing" in json.loads(s.request("/page.json" + asked)[1]), "all the data for %r" % asked)
    broken = here.original.replace("name=Red Leader", "nam=Red Leader\xe9", 1)  # a byte that is not UTF-8
    save_in_place(here.source, broken)
    told = b"mission.b:%d:" % line_of(broken, "nam=")
    check(until(lambda: told in s.request("/page.json")[1], 5), "the diagnostic is not in the page's data")
    _, served = s.request("/timeline.json")
    check(served == good, "a broken save replaced the briefing")
    after = json.loads(s.request("/page.json?since=%d" % now["version"])[1])
    check(after.get("changes") == {}, "a broken save changed the briefing: %r" % after.get("changes"))
    check("changes" in json.loads(s.request(since)[1]), "a broken save lost what changed before it")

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
