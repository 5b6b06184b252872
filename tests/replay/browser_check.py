#!/usr/bin/env python3
"""trace-replay's page in headless Chromium, opened at a cycle through its URL: the core it shows
is the core trace-replay --core --at gives for that cycle (the first, a middle and the last), the
process chart has one line per warrior, nothing is logged on the console, and a hostile name,
author or file name shows as text without adding any element. Exits 77 (skipped) when no
Chromium is installed.

    browser_check.py --replay build/.../trace-replay
"""
import argparse
import html.parser
import os
import subprocess
import sys
import tempfile

from redtrace_test import check, finish
from redtrace_test.chromium import SKIPPED, dump_dom, find_chromium

RENDER_LIMIT_SECONDS = 120  # guards a hang; the page normally renders in a few seconds
HOSTILE_NAME = "</script><img src=x onerror=alert(1)>"
HOSTILE_AUTHOR = "<b>bold</b> \"quoted\" 'single' &amp;"
HOSTILE_FILE = "<img src=x onerror=alert(2)>.red"

class Page(html.parser.HTMLParser):
    """The rendered DOM: its tags, the body's attributes, the text of #core-cells and of the h1,
    the chart's lines."""

    def __init__(self):
        super().__init__()
        self.tags = []
        self.body = {}
        self.inside = None
        self.text = {"core-cells": "", "h1": "", "who": ""}
        self.lines = []

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        self.tags.append(tag)
        if tag == "body":
            self.body = attrs
        elif tag == "pre" and attrs.get("id") == "core-cells":
            self.inside = "core-cells"
        elif tag == "h1":
            self.inside = "h1"
        elif tag == "div" and attrs.get("class") == "who" and attrs.get("id") is None:
            self.inside = "who"
        elif tag == "polyline" and "procs" in (attrs.get("class") or "").split():
            self.lines.append(attrs)

    def handle_endtag(self, tag):
        if tag in ("pre", "h1", "div"):
            self.inside = None

    def handle_data(self, data):
        if self.inside is not None:
            self.text[self.inside] += data


def render(chromium, page, cycle, profile):
    url = "file://" + page + "#cycle=%d" % cycle
    result = dump_dom(chromium, url, profile, RENDER_LIMIT_SECONDS, console=True)
    if result.returncode != 0 or not result.stdout:
        raise SystemExit("chromium failed on %s: %d %r" % (url, result.returncode, result.stderr[-2000:]))
    console = [line for line in result.stderr.decode("utf-8", "replace").splitlines() if ":CONSOLE" in line]
    scan = Page()
    scan.feed(result.stdout.decode("utf-8"))
    return scan, console


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--replay", required=True)
    parser.add_argument("--chromium")
    args = parser.parse_args()
    args.chromium = args.chromium or find_chromium()
    if not args.chromium:
        return SKIPPED
    with tempfile.TemporaryDirectory() as tmp:
        hostile = os.path.join(tmp, HOSTILE_FILE)
        with open(hostile, "w") as f:
            f.write(";name %s\n;author %s\n;assert 1\nstep equ 13\nbomb dat #0, #0\nstart add #step, bomb\n"
                    "mov bomb, @bomb\nspl start\njmp start\nend start\n" % (HOSTILE_NAME, HOSTILE_AUTHOR))
        other = os.path.join(tmp, "copier.red")
        with open(other, "w") as f:
            f.write(";name Copier\n;assert 1\nstart mov.i 0, 1\nend start\n")
        options = ["--cycles", "3000", "--seed", "7", "--max-processes", "40", hostile, other]
        page = os.path.join(tmp, "round.html")
        subprocess.run([args.replay, "--html", page] + options, check=True)
        with open(page, "rb") as f:
            raw = f.read()
        check(b"<img" not in raw, "the page's source holds an <img")
        end = subprocess.run([args.replay, "--json"] + options, check=True, capture_output=True).stdout
        cycles = int(end.decode().splitlines()[-1].split('"cycles":')[1].split(",")[0])
        check(cycles > 100, "the round lasts %d cycles" % cycles)
        for cycle in (0, cycles // 2, cycles):
            shown, console = render(args.chromium, page, cycle, os.path.join(tmp, "profile"))
            expected = subprocess.run([args.replay, "--core", "--at", str(cycle)] + options, check=True,
                                      capture_output=True).stdout.decode()
            what = "cycle %d" % cycle
            check(shown.body.get("data-ready") == "1" and shown.body.get("data-cycle") == str(cycle),
                  what + ": body %r" % shown.body)
            check(shown.text["core-cells"] == expected, what + ": the page's core differs from --core --at")
            check(len(shown.lines) == 2 and all(len(line.get("points", "").split()) > 1 for line in shown.lines),
                  what + ": process chart %r" % [line.get("data-warrior") for line in shown.lines])
            check(sorted(line.get("data-warrior") for line in shown.lines) == ["0", "1"], what + ": chart warriors")
            check(console == [], what + ": console %r" % console[:3])
            check("img" not in shown.tags and "b" not in shown.tags, what + ": an element was injected")
            check(HOSTILE_NAME in shown.text["h1"], what + ": the name is not shown as text: %r" % shown.text["h1"])
            check(HOSTILE_AUTHOR in shown.text["who"] and HOSTILE_FILE in shown.text["who"],
                  what + ": author or file not shown as text: %r" % shown.text["who"])
    return finish("viewer page")


if __name__ == "__main__":
    sys.exit(main())
