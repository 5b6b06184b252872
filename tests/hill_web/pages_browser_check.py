#!/usr/bin/env python3
"""The hill's pages in Debian's Chromium, driven by puppeteer-core (browser/pages_check.js): a hill
of the example warriors on a real SQLite file, redtrace-hill serve on a free port of 127.0.0.1, a
player who submits a hostile warrior through the form, sees the challenge done and the standings
changed; the hostile name, author and source show as text (no dialog, no element made from them);
a lost round's viewer page opens. Exits 77 (skipped) without Chromium, node or puppeteer-core.

    pages_browser_check.py --hill build/.../redtrace-hill --warriors examples/source
        [--screenshot FILE.png]   also keep the standings page's screenshot there
"""
import argparse
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

from redtrace_test import check, finish
from redtrace_test.chromium import SKIPPED, find_chromium

HERE = os.path.dirname(os.path.abspath(__file__))
BROWSER = os.path.join(HERE, "browser")
HILL = "example hill"
EXAMPLES = ["imp", "dwarf", "stone", "paper", "scanner", "spiral", "gate", "clear", "vampire", "switcher"]
HOSTILE_NAME = "<img src=x onerror=alert(1)>"
HOSTILE_AUTHOR = "</textarea><script>alert(2)</script>"
HOSTILE_SOURCE = """;redcode
;name %s
;author %s
; </pre><script>alert(3)</script> & "quotes"
step    ADD.AB  #12, target
        MOV.I   target, @target
        JMP.A   step
target  DAT.F   #0, #0
""" % (HOSTILE_NAME, HOSTILE_AUTHOR)
RUN_LIMIT_SECONDS = 600


def run(args, **kwargs):
    p = subprocess.run(args, capture_output=True, text=True, timeout=RUN_LIMIT_SECONDS, **kwargs)
    if p.returncode != 0:
        raise SystemExit("%r exited %d:\n%s%s" % (args, p.returncode, p.stdout, p.stderr))
    return p


def make_hill(hill_binary, warriors, db):
    """A hill of the example warriors, every challenge played; the player's token."""
    run([hill_binary, "create", db, HILL, "--rounds", "20", "--size", "12", "--open"])
    token = run([hill_binary, "player", db, "examples"]).stdout.strip().splitlines()[-1]
    for name in EXAMPLES:
        run([hill_binary, "submit", db, HILL, "--player", "examples", os.path.join(warriors, name + ".red")])
    run([hill_binary, "run", db, "--threads", "2"])
    return token


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--hill", required=True)
    parser.add_argument("--warriors", required=True)
    parser.add_argument("--screenshot")
    args = parser.parse_args()
    chromium = find_chromium()
    if not chromium:
        return SKIPPED
    if not shutil.which("node") or not os.path.isdir(os.path.join(BROWSER, "node_modules", "puppeteer-core")):
        print("no node or puppeteer-core in %s: skipped (scripts/install-deps installs it)" % BROWSER)
        return SKIPPED
    with tempfile.TemporaryDirectory() as tmp:
        db = os.path.join(tmp, "hill.db")
        token = make_hill(args.hill, args.warriors, db)
        source_file = os.path.join(tmp, "hostile.red")
        with open(source_file, "w") as f:
            f.write(HOSTILE_SOURCE)
        screenshot = os.path.join(tmp, "standings.png")
        server = subprocess.Popen([args.hill, "serve", db, "--listen", "127.0.0.1:0", "--workers", "1"],
                                  stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True)
        try:
            first = server.stderr.readline()
            found = re.search(r"listening on (http://127\.0\.0\.1:\d+)$", first.strip())
            if not found:
                raise SystemExit("the server did not start: %r" % first)
            env = dict(os.environ, HOME=tmp, XDG_CONFIG_HOME=tmp, XDG_CACHE_HOME=tmp)
            p = subprocess.run(["node", os.path.join(BROWSER, "pages_check.js"), chromium, found.group(1), HILL,
                                token, source_file, screenshot], capture_output=True, text=True, env=env,
                               timeout=RUN_LIMIT_SECONDS, cwd=tmp)
        finally:
            server.terminate()
            log = server.communicate(timeout=120)[1]
        check(server.returncode == 0, "the server stopped with %r" % server.returncode)
        check(p.returncode == 0, "the browser script failed: %s" % p.stderr)
        if p.returncode != 0:
            return finish("hill pages")
        seen = json.loads(p.stdout)
        check(len(seen["standings_before"]) == len(EXAMPLES), "standings of the examples: %r" % seen["standings_before"])
        check(seen["matrix_cells"] == len(seen["standings_before"]) ** 2,
              "score matrix cells: %r" % seen["matrix_cells"])
        check(re.search(r"/challenges/\d+$", seen["challenge_url"]) is not None,
              "the form went on to %r" % seen["challenge_url"])
        check(not seen["token_in_url"], "the token is not in a URL")
        check(seen["statuses"][-1:] == ["done"], "the challenge's statuses: %r" % seen["statuses"])
        check(seen["entered_as"] == HOSTILE_NAME, "entered as %r" % seen["entered_as"])
        check(HOSTILE_NAME in seen["standings_after"], "the standings show the new warrior: %r" % seen["standings_after"])
        check(seen["standings_after"] != seen["standings_before"], "the standings changed")
        check(seen.get("warrior_heading") == HOSTILE_NAME, "the warrior's page: %r" % seen.get("warrior_heading"))
        check(seen.get("warrior_source") == HOSTILE_SOURCE, "its source as text: %r" % seen.get("warrior_source"))
        check(seen.get("warrior_listing") == 1, "its annotated listing")
        for what in ("challenge_images", "standings_images", "challenge_scripts", "warrior_scripts"):
            check(seen.get(what) == 0, "%s: %r" % (what, seen.get(what)))
        check(seen["dialogs"] == [], "no script of a warrior ran: %r" % seen["dialogs"])
        check(seen["console_errors"] == [], "no console errors: %r" % seen["console_errors"])
        check(seen["failed_requests"] == [], "nothing failed to load: %r" % seen["failed_requests"])
        check(len(seen["lost_links"]) > 0, "the challenge lost rounds, each linked")
        if seen["lost_links"]:
            check(seen.get("viewer_cells", 0) > 0, "the lost round's viewer page drew the core")
        check(token not in log, "the access log never holds the token")
        with open(screenshot, "rb") as f:
            check(f.read(8) == b"\x89PNG\r\n\x1a\n", "the screenshot is a PNG")
        if args.screenshot:
            shutil.copyfile(screenshot, args.screenshot)
    return finish("hill pages")


if __name__ == "__main__":
    sys.exit(main())
