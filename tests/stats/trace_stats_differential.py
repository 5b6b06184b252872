#!/usr/bin/env python3
"""trace-stats against the small independent model of trace-report on seeded random file sets.

The file sets are those of tests/differential/trace_report_model.py (valid and mutated traces,
missing files, directories, hostile label characters). For a good set, every count of
trace-stats --json equals the model's, each file's instruction count equals the model's count
of that file alone, and each warrior row lists the files whose header carries its index; the
text summary and the three CSV tables equal, byte for byte, what the model below writes from
its counts, and the HTML page shows the model's totals, pair cells, opcode bars and warrior
columns. For a bad set, every format exits 1 with nothing on standard output and exactly the
model's line on standard error: the first failing file, the offset of the fault and its message.
"""
import argparse
import json
import os
import random
import re
import struct
import subprocess
import sys
import tempfile

import trace_report_model as model


def file_alone(n, content):
    """(failure code or None, instruction count) of one file in a run of n files."""
    if content is None:
        return "x3", 0
    if content == "dir":
        return "x6", 0
    run = model.Run(n)
    try:
        run.analyze(content)
    except model.TraceFailure as failure:
        return str(failure).split(" ")[-1].split(":")[-1].strip(), 0
    except model.BlockFailure as failure:
        return failure.code, 0
    return None, run.count


# ---- where and why a file fails, as trace-stats says it

class Failure(Exception):
    def __init__(self, offset, message):
        super().__init__(message)
        self.offset = offset
        self.message = message


def failure_of(n, content):
    """(offset, message) of the first fault of one file in a run of n files, or None."""
    if content is None:
        return 0, "cannot open: No such file or directory (x3)"
    if content == "dir":
        return 0, "no whole 4-byte warrior index (x6)"   # it opens, but cannot be read
    files = "is not below the %d trace file%s" % (n, "" if n == 1 else "s")
    data = content
    try:
        if len(data) < 4:
            raise Failure(0, "no whole 4-byte warrior index (x6)")
        warrior = struct.unpack_from("<I", data, 0)[0]
        if warrior >= n:
            raise Failure(0, "warrior index %d %s (x8)" % (warrior, files))
        pos = 4
        while len(data) - pos >= 4:   # fewer than 4 stray bytes at the end are no record
            record = pos
            peer = struct.unpack_from("<I", data, pos)[0]
            pos += 4
            if peer >= n:
                raise Failure(record, "peer index %d %s (x9)" % (peer, files))
            if len(data) - pos < 4:
                raise Failure(record + 4, "the file ends before a whole record length (x5)")
            length = struct.unpack_from("<I", data, pos)[0]
            pos += 4
            if length > model.MAX_RECORD_LENGTH:
                raise Failure(record + 4, "record length %d is above %d (x4)" % (length, model.MAX_RECORD_LENGTH))
            codes = bytearray()
            while True:   # one block even for a record of length 0
                if len(data) - pos < 8:
                    pos = len(data)
                    break
                block = pos
                compressed = struct.unpack_from("<Q", data, pos)[0]
                pos += 8
                head = "block at offset %d: " % block
                if compressed > model.BLOCK_MAX:
                    raise Failure(block, head + "compressed length %d is above %d (d1)" % (compressed, model.BLOCK_MAX))
                if len(data) - pos < compressed:
                    raise Failure(block, head + "the file ends inside its %d bytes of compressed data (d2)" % compressed)
                content, error = model.uncompress(data[pos:pos + compressed])
                if error is not None:
                    raise Failure(block, head + "zlib: %s (d3)" % error)
                pos += compressed
                codes += content
                if len(codes) >= length:
                    break
            if len(codes) != length:
                raise Failure(record, "record at offset %d: its blocks hold %d bytes, its length says %d (x11)"
                              % (record, len(codes), length))
            for i, code in enumerate(codes):
                if code >= model.EXEC_CODE_LIMIT:
                    raise Failure(record, "record at offset %d: execution code %d at position %d is above 150 (x7)"
                                  % (record, code, i))
    except Failure as failure:
        return failure.offset, failure.message
    return None


# ---- what trace-stats writes for a good set

def warrior_rows(run, labels, indices, counts):
    """(label, djn_f, mov_i, instructions) per warrior index."""
    rows = []
    for r in range(run.n):
        mine = [i for i in range(len(labels)) if indices[i] == r]
        label = " + ".join(labels[i] for i in mine) if mine else "#%d" % r
        rows.append((label, sum(c[0] for c in run.matrix[r]), sum(c[1] for c in run.matrix[r]),
                     sum(counts[i] for i in mine)))
    return rows


def instruction_bars(run):
    """(name, count) of every executed named code in code order, then the unnamed ones."""
    bars = [("%s.%s" % (op, mod), run.histogram[j * 8 + m]) for j, op in enumerate(model.OPCODES)
            for m, mod in enumerate(model.MODIFIERS) if run.histogram[j * 8 + m]]
    unnamed = run.count - sum(count for _, count in bars)
    return bars + ([("unnamed", unnamed)] if unnamed else [])


def expected_summary(run, rows):
    plural = lambda count, word: "%d %s%s" % (count, word, "" if count == 1 else "s")
    text = "%s, %s\n" % (plural(len(rows), "warrior"), plural(run.n, "trace file"))
    totals = [("instructions", run.count), ("checksum", run.checksum), ("physical bytes", run.physical),
              ("logical bytes", run.logical)]
    width = max(len(str(value)) for _, value in totals)
    for name, value in totals:
        text += name.ljust(16) + str(value).rjust(width) + "\n"
    text += "compression".ljust(16)
    text += ("none (no block data)\n" if run.physical == 0 else
             "%.2f : 1 (logical : physical bytes)\n" % (run.logical / run.physical))
    text += "\nmost executed instructions\n"
    top = sorted(instruction_bars(run), key=lambda bar: -bar[1])[:10]   # stable: ties keep code order
    if not top:
        text += "  none\n"
    for name, count in top:
        text += "  " + name.ljust(8) + str(count).rjust(len(str(top[0][1]))) + "  "
        text += ("%.1f" % (100.0 * count / run.count)).rjust(5) + "%\n"
    text += "\nper warrior\n"
    labels = [label if len(label) <= 40 else "..." + label[-37:] for label, _, _, _ in rows]
    widths = [max([7] + [len(label) for label in labels]),
              max([5] + [len(str(row[1])) for row in rows]),
              max([5] + [len(str(row[2])) for row in rows]),
              max([12] + [len(str(row[3])) for row in rows])]
    text += "  %s  %s  %s  %s\n" % ("warrior".ljust(widths[0]), "DJN.F".rjust(widths[1]),
                                    "MOV.I".rjust(widths[2]), "instructions".rjust(widths[3]))
    for label, row in zip(labels, rows):
        text += "  %s  %s  %s  %s\n" % (label.ljust(widths[0]), str(row[1]).rjust(widths[1]),
                                        str(row[2]).rjust(widths[2]), str(row[3]).rjust(widths[3]))
    return text


def csv_field(text):
    if any(c in text for c in ',"\r\n'):
        return '"' + text.replace('"', '""') + '"'
    return text


def expected_csv(table, run, rows):
    lines = []
    if table == "warriors":
        lines.append("warrior,djn_f,mov_i,instructions")
        lines += ["%s,%d,%d,%d" % (csv_field(label), djn, mov, count) for label, djn, mov, count in rows]
    elif table == "pairs":
        lines.append("warrior,peer,djn_f,mov_i")
        lines += ["%s,%s,%d,%d" % (csv_field(rows[r][0]), csv_field(rows[c][0]), cell[0], cell[1])
                  for r in range(run.n) for c, cell in enumerate(run.matrix[r]) if cell != [0, 0]]
    else:
        lines.append("opcode,modifier,count")
        lines += ["%s,%s,%d" % (name.split(".")[0], name.split(".")[1], count) if name != "unnamed"
                  else "unnamed,,%d" % count for name, count in instruction_bars(run)]
    return "".join(line + "\r\n" for line in lines)


def html_escape(text):
    for raw, ref in (("&", "&amp;"), ("<", "&lt;"), (">", "&gt;"), ('"', "&quot;"), ("'", "&#39;")):
        text = text.replace(raw, ref)
    return text


def html_problems(page, run, rows):
    """What the page shows that differs from the model: totals, pair cells, bars."""
    problems = []
    ratio = "none" if run.physical == 0 else "%.2f : 1" % (run.logical / run.physical)
    totals = ('<h2>Totals</h2>\n<table class="totals" id="totals">\n' + "".join(
        "<tr><th>%s</th><td>%s</td></tr>\n" % item for item in (
            ("warriors", len(rows)), ("trace files", run.n), ("instructions", run.count),
            ("checksum", run.checksum), ("physical bytes", run.physical), ("logical bytes", run.logical),
            ("compression ratio", ratio))) + "</table>\n")
    if totals not in page:
        problems.append("html: no totals table %r" % totals)
    labels = [html_escape(label) for label, _, _, _ in rows]
    cells = ["%s \u2192 %s\nDJN.F: %d\nMOV.I: %d" % (labels[r], labels[c], cell[0], cell[1])
             for r in range(run.n) for c, cell in enumerate(run.matrix[r])]
    shown = re.findall(r'<rect class="cell c[z0-9]+"[^>]*><title>(.*?)</title></rect>', page, re.S)
    if shown != cells * 2:
        problems.append("html: heat map cells %r != %r" % (shown[:6], (cells * 2)[:6]))
    bars = ["%s: %d (%.2f%%)" % (name, count, 100.0 * count / run.count) for name, count in instruction_bars(run)]
    shown = re.findall(r'<g><title>(.*?)</title><text class="name"', page, re.S)
    if shown != bars:
        problems.append("html: opcode bars %r != %r" % (shown, bars))
    columns = ["%s: %s %d" % (labels[r], strip, row[k]) for k, strip in ((3, "instructions"), (1, "DJN.F"),
                                                                           (2, "MOV.I"))
               for r, row in enumerate(rows)]
    shown = re.findall(r'<rect class="bar"[^>]*><title>(.*?)</title></rect>', page, re.S)
    if shown != columns:
        problems.append("html: warrior columns %r != %r" % (shown[:6], columns[:6]))
    return problems


def expected_run(files):
    n = len(files)
    run = model.Run(n)
    for _, content in files:
        run.analyze(content)
    return run


def check_case(binary, files, directory):
    """Returns a list of what differs."""
    problems = []
    for label, content in files:
        path = os.path.join(directory, label)
        if content == "dir":
            os.mkdir(path)
        elif content is not None:
            with open(path, "wb") as out:
                out.write(content)
    labels = [label for label, _ in files]

    def stats(*options):
        return subprocess.run([binary] + list(options) + labels, cwd=directory, capture_output=True, timeout=120)

    n = len(files)
    alone = [file_alone(n, content) for _, content in files]
    failing = next((i for i, (code, _) in enumerate(alone) if code is not None), None)
    # A bad set fails alike in every format: two of them are enough to see it.
    formats = [("--json",), ()]
    if failing is None:
        formats += [("--csv", "warriors"), ("--csv", "pairs"), ("--csv", "opcodes"), ("--html",)]
    results = {options: stats(*options) for options in formats}
    result = results[("--json",)]
    failures = [failure_of(n, content) for _, content in files]
    if [code is None for code, _ in alone] != [failure is None for failure in failures]:
        problems.append("the two readings of the model disagree: %s, %s" % (alone, failures))
    if failing is not None:
        offset, message = failures[failing]
        line = "trace-stats: %s: offset %d: %s\n" % (labels[failing], offset, message)
        if n == 1 and files[0][1] == "dir":
            # One folder is read as a run's folder, which this one is not.
            line = "trace-stats: cannot read %s: No such file or directory\n" % os.path.join(labels[0], "battle.json")
        elif not message.endswith("(%s)" % alone[failing][0]):
            problems.append("the model's message %r and code %s disagree" % (message, alone[failing][0]))
        for options, outcome in results.items():
            text = outcome.stderr.decode("utf-8", "replace")
            if outcome.returncode != 1 or outcome.stdout or text != line:
                problems.append("%s: status %d, stdout %r, stderr %r, expected %r"
                                % (" ".join(options) or "summary", outcome.returncode, outcome.stdout[:80], text, line))
        return problems
    for options, outcome in results.items():
        if outcome.returncode != 0 or outcome.stderr:
            problems.append("%s: status %d, stderr %r" % (" ".join(options) or "summary", outcome.returncode,
                                                         outcome.stderr))
    if problems:
        return problems
    doc = json.loads(result.stdout.decode("utf-8"))
    run = expected_run(files)
    named = {f"{op}.{mod}": run.histogram[j * 8 + m] for j, op in enumerate(model.OPCODES)
             for m, mod in enumerate(model.MODIFIERS) if run.histogram[j * 8 + m]}
    named_total = sum(named.values())
    expected = {
        "pair_matrix": {"djn_f": [[c[0] for c in row] for row in run.matrix],
                        "mov_i": [[c[1] for c in row] for row in run.matrix]},
        "histogram": dict(named, unnamed=run.count - named_total),
        "instruction_count": run.count, "checksum": run.checksum,
        "physical_bytes": run.physical, "logical_bytes": run.logical,
    }
    for key, value in expected.items():
        if doc[key] != value:
            problems.append(f"{key}: {str(doc[key])[:200]} != {str(value)[:200]}")
    indices = [struct.unpack_from("<I", content, 0)[0] for _, content in files]
    expected_files = [{"path": labels[i], "warrior_index": indices[i], "instruction_count": alone[i][1]}
                      for i in range(n)]
    if doc["files"] != expected_files:
        problems.append(f"files: {doc['files']} != {expected_files}")
    expected_warriors = [{"index": r, "files": [labels[i] for i in range(n) if indices[i] == r]} for r in range(n)]
    if doc["warriors"] != expected_warriors:
        problems.append(f"warriors: {doc['warriors']} != {expected_warriors}")

    rows = warrior_rows(run, labels, indices, [count for _, count in alone])
    written = {
        (): expected_summary(run, rows),
        ("--csv", "warriors"): expected_csv("warriors", run, rows),
        ("--csv", "pairs"): expected_csv("pairs", run, rows),
        ("--csv", "opcodes"): expected_csv("opcodes", run, rows),
    }
    for options, text in written.items():
        got = results[options].stdout.decode("utf-8", "replace")
        if got != text:
            problems.append("%s:\n%s" % (" ".join(options) or "summary", model.describe("stdout", text, got)))
    problems += html_problems(results[("--html",)].stdout.decode("utf-8"), run, rows)
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True, help="the trace-stats to check")
    parser.add_argument("--cases", type=int, default=200)
    parser.add_argument("--seed", type=int, default=1)
    args = parser.parse_args()
    binary = os.path.abspath(args.binary)
    failures = 0
    good = 0
    for case in range(args.cases):
        rng = random.Random("stats %d/%d" % (args.seed, case))
        files = model.random_case(rng)
        with tempfile.TemporaryDirectory(prefix="trace-stats-diff-") as directory:
            problems = check_case(binary, files, directory)
        good += all(file_alone(len(files), content)[0] is None for _, content in files)
        if problems:
            failures += 1
            print("case %d (seed %d): %s" % (case, args.seed, " ".join(label for label, _ in files)))
            for problem in problems:
                print("  " + problem)
    print("%d cases (%d good sets), %d failed" % (args.cases, good, failures))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
