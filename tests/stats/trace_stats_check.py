#!/usr/bin/env python3
"""Checks trace-stats against trace-report on the same trace files.

For good file sets: the JSON parses with Python's json and every count in it equals the count on
trace-report's page (pair matrix by warrior index, histogram, sums, totals); the CSV tables parse
with Python's csv module and agree with the JSON; rows are labelled by the files whose header
carries their index. Hostile file names come back exactly from JSON and CSV, and never as markup
from the HTML page. For bad file sets: the same exit status, no output, and one line on standard
error naming the first failing file and the code trace-report reports.
"""
import argparse
import csv
import html.parser
import io
import json
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import zlib

from redtrace_test import check, finish

def run(binary, args, cwd):
    result = subprocess.run([binary] + args, cwd=cwd, capture_output=True, timeout=120)
    return result.returncode, result.stdout, result.stderr


def report_page(report, files, cwd):
    status, out, err = run(report, files, cwd)
    assert status == 0 and err == b"", (files, status, err)
    page = out.decode("utf-8", "surrogateescape")
    tables = re.findall(r"<h2>(.*?)</h2><table border=\"1\">\n(.*?)</table>", page, re.S)
    tables = dict(tables)
    matrix = []
    for row in tables["Enquiry Matrix"].split("\n")[1:]:
        if row:
            matrix.append([(int(d), int(m)) for d, m in re.findall(r"djn\.f:&nbsp;(\d+)<br/>mov\.i:&nbsp;(\d+)", row)])
    histogram = {f"{o}.{m}": int(c) for o, m, c in re.findall(r"<tr><th>(\w+)</th><th>(\w+)</th><td>(\d+)</td></tr>",
                                                              tables["Opcode Execution Frequency"])}
    sums = [(int(d), int(m)) for d, m in re.findall(r"<tr><th>(?!Sum:)[^\n]*?</th><td>(\d+)</td><td>(\d+)</td></tr>",
                                                   tables["Enquiry"])]
    summary = [int(v) for v in re.findall(r"<td>(\d+)</td>", tables["Summary"])]
    return matrix, histogram, sums, summary


def file_facts(path):
    """The warrior index and the number of execution codes of a good trace file, read here."""
    with open(path, "rb") as f:
        data = f.read()
    index = struct.unpack_from("<I", data, 0)[0]
    at, count = 4, 0
    while len(data) - at >= 4:
        length = struct.unpack_from("<I", data, at + 4)[0]
        at += 8
        gathered = 0
        while True:
            if len(data) - at < 8:
                break
            size = struct.unpack_from("<Q", data, at)[0]
            gathered += len(zlib.decompress(data[at + 8:at + 8 + size]))
            at += 8 + size
            if gathered >= length:
                break
        count += length
    return index, count


def csv_rows(text):
    check("\r\n" in text or text == "", "CSV lines end in CRLF")
    return list(csv.reader(io.StringIO(text, newline="")))


def check_good_set(stats, report, files, cwd):
    name = ",".join(files)
    matrix, histogram, sums, summary = report_page(report, files, cwd)
    status, out, err = run(stats, ["--json"] + files, cwd)
    check(status == 0 and err == b"", f"{name}: --json exits 0 quietly")
    doc = json.loads(out.decode("utf-8"))
    n = len(files)
    facts = [file_facts(os.path.join(cwd, f)) for f in files]

    check(doc["pair_matrix"]["djn_f"] == [[d for d, _ in row] for row in matrix], f"{name}: djn_f matrix")
    check(doc["pair_matrix"]["mov_i"] == [[m for _, m in row] for row in matrix], f"{name}: mov_i matrix")
    named = {k: v for k, v in doc["histogram"].items() if k != "unnamed"}
    check(named == histogram, f"{name}: histogram {named} != {histogram}")
    check(sum(doc["histogram"].values()) == doc["instruction_count"], f"{name}: histogram adds up")
    check([doc["instruction_count"], doc["checksum"], doc["physical_bytes"], doc["logical_bytes"]] == summary,
          f"{name}: totals")
    check([f["path"] for f in doc["files"]] == files, f"{name}: files in argument order")
    check([(f["warrior_index"], f["instruction_count"]) for f in doc["files"]] == facts, f"{name}: per-file facts")
    check(len(doc["warriors"]) == n, f"{name}: one warrior entry per index")
    for r, warrior in enumerate(doc["warriors"]):
        carried = [files[i] for i in range(n) if facts[i][0] == r]
        check(warrior == {"index": r, "files": carried}, f"{name}: warrior {r} labelled by {carried}")
    for value in [doc["instruction_count"], doc["checksum"]] + list(doc["histogram"].values()):
        check(type(value) is int, f"{name}: integers stay integers")

    labels = [" + ".join(w["files"]) or f"#{w['index']}" for w in doc["warriors"]]
    status, out, err = run(stats, ["--csv", "pairs"] + files, cwd)
    rows = csv_rows(out.decode("utf-8"))
    expected = [["warrior", "peer", "djn_f", "mov_i"]]
    for r in range(n):
        for c in range(n):
            d, m = matrix[r][c]
            if d or m:
                expected.append([labels[r], labels[c], str(d), str(m)])
    check(status == 0 and rows == expected, f"{name}: --csv pairs")

    status, out, err = run(stats, ["--csv=opcodes"] + files, cwd)
    rows = csv_rows(out.decode("utf-8"))
    expected = [["opcode", "modifier", "count"]] + [k.split(".") + [str(v)] for k, v in histogram.items()]
    if doc["histogram"]["unnamed"]:
        expected.append(["unnamed", "", str(doc["histogram"]["unnamed"])])
    check(status == 0 and rows == expected, f"{name}: --csv opcodes")

    status, out, err = run(stats, ["--csv", "warriors", "--"] + files, cwd)
    rows = csv_rows(out.decode("utf-8"))
    expected = [["warrior", "djn_f", "mov_i", "instructions"]]
    for r in range(n):
        count = sum(facts[i][1] for i in range(n) if facts[i][0] == r)
        expected.append([labels[r], str(sums[r][0]), str(sums[r][1]), str(count)])
    check(status == 0 and rows == expected, f"{name}: --csv warriors")

    status, out, err = run(stats, files, cwd)
    text = out.decode("utf-8")
    totals = {line[:16].strip(): line[16:].strip() for line in text.split("\n")[1:6]}
    check(status == 0 and totals.get("instructions") == str(summary[0]) and totals.get("checksum") == str(summary[1]),
          f"{name}: summary totals {totals}")
    check(len([line for line in text.split("\n") if line.startswith("  ")]) >= n + 1,
          f"{name}: a summary line per warrior")
    return doc


class MarkupScan(html.parser.HTMLParser):
    def __init__(self):
        super().__init__()
        self.tags = set()
        self.titles = []
        self.in_title = False

    def handle_starttag(self, tag, attrs):
        self.tags.add(tag)
        self.in_title = tag == "title"
        if self.in_title:
            self.titles.append("")

    def handle_endtag(self, tag):
        self.in_title = False

    def handle_data(self, data):
        if self.in_title:
            self.titles[-1] += data


def check_hostile_names(stats, work):
    names = ["<script>alert(1).trc", "q\"uo'te.trc", "com,ma.trc", "new\nline.trc", "a&amp;b.trc"]
    for index, name in enumerate(names):
        with open(os.path.join(work, name), "wb") as f:
            f.write(struct.pack("<I", index))
    status, out, err = run(stats, ["--json"] + names, work)
    doc = json.loads(out.decode("utf-8"))
    check(status == 0 and [w["files"] for w in doc["warriors"]] == [[n] for n in names], "hostile names in JSON")
    status, out, err = run(stats, ["--csv", "warriors"] + names, work)
    rows = csv_rows(out.decode("utf-8"))
    check(status == 0 and [r[0] for r in rows[1:]] == names, "hostile names in CSV")
    status, out, err = run(stats, ["--html"] + names, work)
    page = out.decode("utf-8")
    scan = MarkupScan()
    scan.feed(page)
    check(status == 0 and "script" not in scan.tags, "no script element in the page")
    check(not re.search(r"<(?!/?(html|head|meta|title|style|body|h1|h2|p|table|tr|th|td|div|figure|figcaption|svg|g|rect|text|line)\b|!DOCTYPE)", page),
          "only the page's own elements")
    for name in names:
        check(any(title.startswith(name + " \u2192 ") for title in scan.titles), f"cell title names {name!r}")
    status, out, err = run(stats, names, work)
    lines = out.decode("utf-8").split("\n")
    check(status == 0 and any("new\\nline.trc" in line for line in lines), "summary shows a newline as \\n")
    # A failing file's name stays on one line of standard error.
    status, out, err = run(stats, ["gone\n<b>.trc"], work)
    check(status == 1 and out == b"" and err == b"trace-stats: gone\\n<b>.trc: offset 0: cannot open: "
          b"No such file or directory (x3)\n", f"a missing file with a newline in its name: {err!r}")


# Bad sets: the arguments, the file that fails first, the code trace-report reports for it.
BAD_SETS = [
    (["missing.trc"], "missing.trc", "x3"),
    (["empty.trc"], "empty.trc", "x6"),
    (["short_header.trc"], "short_header.trc", "x6"),
    (["x4_length_80001.trc"], "x4_length_80001.trc", "x4"),
    (["x5_no_length.trc"], "x5_no_length.trc", "x5"),
    (["x7_code_151.trc"], "x7_code_151.trc", "x7"),
    (["x8_warrior_index.trc"], "x8_warrior_index.trc", "x8"),
    (["x9_peer_index.trc"], "x9_peer_index.trc", "x9"),
    (["x11_too_few.trc"], "x11_too_few.trc", "x11"),
    (["x11_too_many.trc"], "x11_too_many.trc", "x11"),
    (["d1_length.trc"], "d1_length.trc", "d1"),
    (["d2_truncated.trc"], "d2_truncated.trc", "d2"),
    (["d3_corrupt.trc"], "d3_corrupt.trc", "d3"),
    (["w0.trc", "x4_length_80001.trc", "w1.trc"], "x4_length_80001.trc", "x4"),
    (["w0.trc", "x7_code_151.trc", "d1_length.trc", "missing.trc"], "x7_code_151.trc", "x7"),
    (["w0.trc", "header_only.trc", "d3_corrupt.trc"], "d3_corrupt.trc", "d3"),
    (["w0.trc", "."], ".", "x6"),
]


def check_bad_set(stats, report, files, culprit, code, cwd):
    name = ",".join(files)
    report_status, report_out, report_err = run(report, files, cwd)
    reported = re.findall(rb"(x\d+|d\d)\n?$", report_out + report_err)
    check(report_status == 1 and reported == [code.encode()], f"{name}: trace-report reports {code}")
    for option in [[], ["--json"], ["--csv", "pairs"], ["--html"]]:
        status, out, err = run(stats, option + files, cwd)
        check(status == report_status and out == b"", f"{name} {option}: exit {status}, no output")
        text = err.decode("utf-8")
        match = re.fullmatch(r"trace-stats: (.*): offset (\d+): (.+) \((x\d+|d\d)\)\n", text)
        check(match is not None and match.group(1) == culprit and match.group(4) == code,
              f"{name} {option}: one line naming {culprit} and {code}: {text!r}")


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--stats", required=True)
    parser.add_argument("--report", required=True)
    parser.add_argument("--fixtures", required=True)
    parser.add_argument("--examples", required=True)
    args = parser.parse_args()

    examples = sorted(f for f in os.listdir(args.examples) if f.endswith(".trc"))
    check_good_set(args.stats, args.report, examples, args.examples)
    for files in [["w0.trc", "w1.trc"], ["w1.trc", "w0.trc"], ["header_only.trc"], ["a&b.trc"],
                  ["w0.trc", "w0.trc", "header_only.trc"], ["w1.trc", "header_only.trc"]]:
        check_good_set(args.stats, args.report, files, args.fixtures)
    # Rows are warriors: the order of the arguments changes no row.
    with_order = [check_good_set(args.stats, args.report, files, args.examples)
                  for files in [examples, list(reversed(examples))]]
    check(with_order[0]["warriors"] == with_order[1]["warriors"], "argument order does not move a row")
    check(with_order[0]["pair_matrix"] == with_order[1]["pair_matrix"], "argument order does not move a cell")

    for files, culprit, code in BAD_SETS:
        check_bad_set(args.stats, args.report, files, culprit, code, args.fixtures)

    status, out, err = run(args.stats, ["--version"], args.fixtures)
    check(status == 0 and re.fullmatch(rb"trace-stats \S+\n", out) and err == b"", "--version prints one line")

    work = tempfile.mkdtemp(prefix="trace_stats_check_")
    try:
        check_hostile_names(args.stats, work)
    finally:
        shutil.rmtree(work)

    return finish("trace-stats against trace-report")


if __name__ == "__main__":
    sys.exit(main())
