#!/usr/bin/env python3
"""trace-replay's page in headless Chromium, opened at a cycle through its URL: the core it shows
is the core trace-replay --core --at gives for that cycle (the first, a middle and the last), the
process chart has one line per warrior, nothing is logged on the console, and a hostile name,
author or file name shows as text without adding any element. On a small core, with a
P-switching warrior of fixtures/: the grid fills a 1400 px window, the legend is there, and at
cycles and cells named in the URL the P-space, the process queues and the selected cell's panel
(its cells against --core --at, its writer and source line against the JSON steps and the
source) are right, and "run to" stops where the JSON steps say. Exits 77 (skipped) when no
Chromium is installed.

    browser_check.py --replay build/.../trace-replay
"""
import argparse
import html
import html.parser
import json
import os
import re
import subprocess
import sys
import tempfile

from redtrace_test import check, finish
from redtrace_test.chromium import SKIPPED, dump_dom, find_chromium

RENDER_LIMIT_SECONDS = 120  # guards a hang; the page normally renders in a few seconds
HOSTILE_NAME = "</script><img src=x onerror=alert(1)>"
HOSTILE_AUTHOR = "<b>bold</b> \"quoted\" 'single' &amp;"
HOSTILE_FILE = "<img src=x onerror=alert(2)>.red"
HOSTILE_LINE = "</script><img src=x onerror=alert(3)>"  # a comment on an instruction's source line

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


FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")
PANEL_ROUND = ["--core-size", "80", "--max-length", "16", "--min-distance", "16", "--cycles", "400", "--rounds", "3",
               "--round", "2", "--seed", "3", "--pspace-size", "8", "--max-processes", "40"]
WIDE = ["--window-size=1400,900"]


def element_text(dom, element_id):
    """The text of the element with that id, which holds only text, or None."""
    found = re.search(r'id="%s"[^>]*>([^<]*)<' % re.escape(element_id), dom)
    return html.unescape(found.group(1)) if found else None


def panel_checks(args, tmp):
    """The panels of a P-switcher's round on an 80-cell core against the command's outputs."""
    warriors = [os.path.join(FIXTURES, "switcher.red"), os.path.join(FIXTURES, "hammer.red")]
    options = PANEL_ROUND + warriors
    page = os.path.join(tmp, "panels.html")
    subprocess.run([args.replay, "--html", page] + options, check=True, capture_output=True)
    lines = subprocess.run([args.replay, "--json", "--pspace"] + options, check=True,
                           capture_output=True).stdout.decode().splitlines()
    steps = [json.loads(line) for line in lines if line.startswith('{"cycle"')]
    spaces = json.loads(next(line for line in lines if line.startswith('{"pspace"')))["pspace"]
    cycles = json.loads(lines[-1])["cycles"]
    names = ["[0] Switcher", "[1] Hammer"]
    with open(warriors[0]) as f:
        switcher_lines = f.read().splitlines()
    stores = [step for step in steps if step["instruction"].startswith("STP")]
    check(stores and stores[-1]["cycle"] > 0, "the round stores to P-space after cycle 0: %r" % stores)
    core_size = 80

    def dom_at(fragment):
        url = "file://" + page + "#" + fragment
        result = dump_dom(args.chromium, url, os.path.join(tmp, "profile"), RENDER_LIMIT_SECONDS, console=True,
                          extra_flags=WIDE)
        if result.returncode != 0 or not result.stdout:
            raise SystemExit("chromium failed on %s: %d" % (url, result.returncode))
        console = [line for line in result.stderr.decode("utf-8", "replace").splitlines() if ":CONSOLE" in line]
        check(console == [], fragment + ": console %r" % console[:3])
        return result.stdout.decode("utf-8")

    def shown_cycle(dom):
        return int(re.search(r'<body[^>]*data-cycle="(\d+)"', dom).group(1))

    for cycle in (0, stores[-1]["cycle"] + 1, cycles // 2, cycles):
        cell = steps[min(2 * cycle, len(steps) - 1)]["address"]
        dom = dom_at("cycle=%d&cell=%d" % (cycle, cell))
        what = "cycle %d, cell %d" % (cycle, cell)
        check(shown_cycle(dom) == cycle, what + ": shown at %d" % shown_cycle(dom))
        width = int(re.search(r'<canvas id="core" width="(\d+)"', dom).group(1))
        check(width >= 1000, what + ": the 80-cell grid is %d px wide in a 1400 px window" % width)
        check(dom.count("<i ") == 7, what + ": the legend has %d entries" % dom.count("<i "))
        # P-space: before the round, then every STP of the cycles before.
        space = [list(spaces["before"][0]), list(spaces["before"][1])]
        for step in stores:
            if step["cycle"] < cycle:
                space[step["warrior"]][step["pspace"]["index"]] = step["pspace"]["value"]
        expected = "".join("%s: %s\n" % (names[k], " ".join(map(str, space[k]))) for k in range(2))
        check(element_text(dom, "pspace") == expected, what + ": P-space %r for %r" % (element_text(dom, "pspace"),
                                                                                    expected))
        # Queues: the count after each warrior's last turn, the addresses of its next turns.
        queues = ""
        for k in range(2):
            done = [step for step in steps if step["warrior"] == k and step["cycle"] < cycle]
            count = done[-1]["processes"] if done else 1
            upcoming = [str(step["address"]) for step in steps if step["warrior"] == k and step["cycle"] >= cycle]
            shown = upcoming[:min(count, 16)]
            queues += "%s: %d process%s%s\n" % (names[k], count, "" if count == 1 else "es",
                                                 (": " + " ".join(shown) + (" ..." if count > 16 else "")) if count else "")
        if cycle < cycles:
            check(element_text(dom, "queues") == queues, what + ": queues %r for %r" % (element_text(dom, "queues"), queues))
        # The selected cell's neighbourhood against --core --at.
        core = subprocess.run([args.replay, "--core", "--at", str(cycle)] + options, check=True,
                              capture_output=True).stdout.decode()
        cells = dict(line.split(" ", 1) for line in core.splitlines())
        expected = "".join("%s%d %s\n" % ("> " if d == 0 else "  ", (cell + d) % core_size,
                                           cells.get(str((cell + d) % core_size), "DAT.F $0, $0"))
                           for d in range(-8, 9))
        check(element_text(dom, "cell-cells") == expected, what + ": cells %r for %r" % (element_text(dom, "cell-cells"),
                                                                                    expected))
        writes = [step for step in steps if step["cycle"] < cycle and any(w["address"] == cell for w in step["writes"])]
        writer = element_text(dom, "cell-writer")
        if writes:
            check(writer == "last written by %s in cycle %d" % (names[writes[-1]["warrior"]], writes[-1]["cycle"]),
                  what + ": writer %r" % writer)
        else:
            check(writer.startswith("placed by") or writer.startswith("untouched"), what + ": writer %r" % writer)
        source = element_text(dom, "cell-source")
        if cell < 13:  # the switcher's own cells, one per instruction line from line 6
            code = [line for line in switcher_lines if line.strip() and not line.lstrip().startswith(";")
                    and " equ " not in line and line.strip() != "end"]
            number = switcher_lines.index(code[cell]) + 1
            check(source.startswith("cell %d of [0] Switcher as loaded" % cell) and
                  source.endswith("line %d: %s" % (number, code[cell])), what + ": source %r" % source)
    # "Run to" from the URL against the JSON steps.
    for start, cell, run in ((0, steps[40]["writes"][0]["address"] if steps[40]["writes"] else 12, "written"),
                             (3, 0, "executed"), (0, 0, "processes-1")):
        dom = dom_at("cycle=%d&cell=%d&run=%s" % (start, cell, run))
        if run == "written":
            stop = next((s["cycle"] + 1 for s in steps if s["cycle"] >= start and
                         any(w["address"] == cell for w in s["writes"])), cycles)
        elif run == "executed":
            stop = next((s["cycle"] for s in steps if s["cycle"] > start and s["address"] == cell), cycles)
        else:
            mine = [s for s in steps if s["warrior"] == 1]
            stop = next((s["cycle"] + 1 for prev, s in zip([{"processes": 1}] + mine, mine)
                         if s["cycle"] >= start and s["processes"] != prev["processes"]), cycles)
        check(shown_cycle(dom) == stop, "run to %s of %d from %d: stopped at %d, not %d" %
              (run, cell, start, shown_cycle(dom), stop))
        check(element_text(dom, "run-result").startswith("cycle %d: " % stop),
              "run to %s: %r" % (run, element_text(dom, "run-result")))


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
                    "mov bomb, @bomb\nspl start\njmp start ; %s\nend start\n"
                    % (HOSTILE_NAME, HOSTILE_AUTHOR, HOSTILE_LINE))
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
        panel_checks(args, tmp)
    return finish("viewer page")


if __name__ == "__main__":
    sys.exit(main())
