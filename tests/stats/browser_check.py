#!/usr/bin/env python3
"""Renders trace-stats pages in headless Chromium and checks the rendered DOM.

The page of the example traces must show n x n cells in each heat map and one bar per executed
instruction; a page of 300 warriors must render (within a generous limit that only guards a
hang) with one cell per pair. Exits 77 (skipped) when no Chromium is installed.
"""
import argparse
import html.parser
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time
import zlib

import trace_report_model as model
from redtrace_test.chromium import SKIPPED, dump_dom, find_chromium

RENDER_LIMIT_SECONDS = 120  # guards a hang; the page normally renders in a few seconds


class DomCount(html.parser.HTMLParser):
    """Counts the cells and bars inside each svg of the rendered DOM, by the svg's id."""

    def __init__(self):
        super().__init__()
        self.svg = None
        self.counts = {}
        self.tags = set()

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        self.tags.add(tag)
        if tag == "svg":
            self.svg = attrs.get("id")
            self.counts.setdefault(self.svg, {"cell": 0, "bar": 0})
        elif tag == "rect" and self.svg is not None:
            classes = (attrs.get("class") or "").split()
            for kind in ("cell", "bar"):
                if kind in classes:
                    self.counts[self.svg][kind] += 1

    def handle_endtag(self, tag):
        if tag == "svg":
            self.svg = None


def render(chromium, page, profile):
    started = time.monotonic()
    result = dump_dom(chromium, "file://" + page, profile, RENDER_LIMIT_SECONDS)
    elapsed = time.monotonic() - started
    if result.returncode != 0 or not result.stdout:
        raise SystemExit(f"chromium failed on {page}: {result.returncode} {result.stderr[-2000:]!r}")
    scan = DomCount()
    scan.feed(result.stdout.decode("utf-8"))
    return scan, elapsed


def write_page(stats, files, cwd, page):
    with open(page, "wb") as out:
        subprocess.run([stats, "--html"] + files, cwd=cwd, stdout=out, check=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--stats", required=True)
    parser.add_argument("--examples", required=True)
    parser.add_argument("--chromium")
    args = parser.parse_args()
    args.chromium = args.chromium or find_chromium()
    if not args.chromium:
        return SKIPPED

    failures = []
    work = tempfile.mkdtemp(prefix="trace_stats_browser_")
    try:
        examples = sorted(f for f in os.listdir(args.examples) if f.endswith(".trc"))
        n = len(examples)
        page = os.path.join(work, "examples.html")
        write_page(args.stats, examples, args.examples, page)
        # The bars expected: one per executed named code and one for the unnamed codes, counted
        # by the independent model of the trace format from the files themselves.
        run = model.Run(n)
        for name in examples:
            with open(os.path.join(args.examples, name), "rb") as f:
                run.analyze(f.read())
        named = [run.histogram[j * 8 + m] for j in range(len(model.OPCODES)) for m in range(len(model.MODIFIERS))]
        bars = sum(1 for count in named if count > 0) + (1 if run.count > sum(named) else 0)
        if bars == 0:
            failures.append("the example traces execute nothing: the bar count shows nothing")
        scan, elapsed = render(args.chromium, page, os.path.join(work, "profile1"))
        print(f"examples page rendered in {elapsed:.1f} s: {scan.counts}")
        for heat in ("heat-djn-f", "heat-mov-i"):
            if scan.counts.get(heat, {}).get("cell") != n * n:
                failures.append(f"{heat}: {scan.counts.get(heat)} cells, expected {n * n}")
        if scan.counts.get("opcode-bars", {}).get("bar") != bars:
            failures.append(f"opcode-bars: {scan.counts.get('opcode-bars')}, expected {bars} bars")
        if scan.counts.get("warrior-bars", {}).get("bar") != 3 * n:
            failures.append(f"warrior-bars: {scan.counts.get('warrior-bars')}, expected {3 * n} bars")
        for tag in ("script", "img", "link", "iframe", "object"):
            if tag in scan.tags:
                failures.append(f"the rendered page holds a <{tag}>")

        # 300 warriors, each with one record against another one.
        many = os.path.join(work, "many")
        os.mkdir(many)
        files = []
        for i in range(300):
            content = bytes([22, 24, 2, 11][(i + j) % 4] for j in range(40 + i))
            data = zlib.compress(content)
            name = f"w{i:03}.trc"
            with open(os.path.join(many, name), "wb") as f:
                f.write(struct.pack("<III", i, (i * 7) % 300, len(content)) + struct.pack("<Q", len(data)) + data)
            files.append(name)
        page = os.path.join(work, "many.html")
        write_page(args.stats, files, many, page)
        scan, elapsed = render(args.chromium, page, os.path.join(work, "profile2"))
        print(f"300-warrior page ({os.path.getsize(page)} bytes) rendered in {elapsed:.1f} s")
        # Beyond a limit the cells are blocks of b x b pairs; the caption says b.
        with open(page, encoding="utf-8") as f:
            blocks = re.findall(r"each cell sums a block of (\d+) \u00d7 \1 warrior pairs", f.read())
        b = int(blocks[0]) if blocks else 1
        side = -(-300 // b)
        print(f"300 warriors: blocks of {b} x {b}, {side} x {side} cells")
        for heat in ("heat-djn-f", "heat-mov-i"):
            if scan.counts.get(heat, {}).get("cell") != side * side:
                failures.append(f"300 warriors, {heat}: {scan.counts.get(heat)} cells, expected {side * side}")
        if scan.counts.get("warrior-bars", {}).get("bar") != 900:
            failures.append(f"300 warriors: {scan.counts.get('warrior-bars')}, expected 900 bars")
    finally:
        shutil.rmtree(work)

    for failure in failures:
        print("FAIL:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
