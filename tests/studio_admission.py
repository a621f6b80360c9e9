#!/usr/bin/env python3
"""Who the studio answers: the token every request needs (in the query or a header, never in a
cookie; each start its own), the Host it answers to, no CORS, the body limit, and posts only from
its own page's Origin.

usage: studio_admission.py BRIEFPLAY DREVOLT EXAMPLE_SOURCE"""
import json
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from studio_fixture import bytes_of, run  # noqa: E402
from studio_client import check  # noqa: E402


def test(here):
    s = here.start()
    other = here.start()
    check(s.token != other.token, "two starts gave the same token")

    # The token: in the query, or in the header the page sends; nothing without it.
    response, _ = s.request("/", token=None)
    check(response.status == 403, "no token: %d" % response.status)
    response, _ = s.request("/?token=" + "0" * 32, token=None)
    check(response.status == 403, "a wrong token: %d" % response.status)
    response, page = s.request("/")
    check(response.status == 200 and page.startswith(b"<!DOCTYPE html>"), "the page: %d" % response.status)
    response, _ = s.request("/timeline.json", headers={"X-Briefplay-Token": s.token}, token=None)
    check(response.status == 200, "with the header: %d" % response.status)
    response, _ = s.request("/timeline.json", headers={"X-Briefplay-Token": other.token}, token=None)
    check(response.status == 403, "another server's token: %d" % response.status)

    # A page of another site that resolves its name to this address sends its own Host.
    response, _ = s.request("/", headers={"Host": "attacker.example:%d" % s.port})
    check(response.status == 403, "a foreign Host: %d" % response.status)
    response, _ = s.request("/", headers={"Origin": "http://attacker.example"})
    check(not any(k.lower().startswith("access-control") for k, _ in response.getheaders()),
          "CORS headers: %s" % response.getheaders())

    response, _ = s.request("/layout", method="POST", body=b"x" * (2 << 20),
                            headers={"Origin": "http://127.0.0.1:%d" % s.port})
    check(response.status == 413, "a body past 1 MB: %d" % response.status)

    # Edits only from the page's own origin, with the token.
    shown = s.etag()
    shift = {"edit": "shift", "page": 1, "from": 40, "by": 20}
    for origin in ("http://attacker.example", None):
        headers = {"Origin": origin, "If-Match": shown}
        response, said_back = s.request("/edit", headers={k: v for k, v in headers.items() if v is not None},
                                        method="POST", body=json.dumps(shift).encode())
        check(response.status == 403 and b"Origin" in said_back, "an edit from Origin %r: %d %r" % (
            origin, response.status, said_back))
    response, _ = s.request("/edit", method="POST", body=json.dumps(shift).encode(), token=None,
                            headers={"Origin": "http://127.0.0.1:%d" % s.port, "If-Match": shown})
    check(response.status == 403, "an edit without the token: %d" % response.status)
    check(bytes_of(here.source) == here.original.encode("latin-1"), "a refused edit changed the source")


run(test)
