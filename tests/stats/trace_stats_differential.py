#!/usr/bin/env python3
"""trace-stats against the small independent model of trace-report on seeded random file sets.

The file sets are those of tests/differential/trace_report_model.py (valid and mutated traces,
missing files, directories, hostile label characters). For a good set, every count of
trace-stats --json equals the model's, each file's instruction count equals the model's count
of that file alone, and each warrior row lists the files whose header carries its index. For a
bad set, trace-stats exits 1 with nothing on standard output and one line on standard error
naming the first failing file and the model's code.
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

sys.path.insert(0, os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "differential"))
import trace_report_model as model  # noqa: E402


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
    result = subprocess.run([binary, "--json"] + labels, cwd=directory, capture_output=True, timeout=120)
    n = len(files)
    alone = [file_alone(n, content) for _, content in files]
    failing = next((i for i, (code, _) in enumerate(alone) if code is not None), None)
    if failing is not None:
        text = result.stderr.decode("utf-8", "replace")
        match = re.fullmatch(r"trace-stats: (.*): offset \d+: .+ \((x\d+|d\d)\)\n", text)
        if result.returncode != 1 or result.stdout or not match:
            problems.append(f"status {result.returncode}, stdout {result.stdout[:80]!r}, stderr {text!r}")
        elif (match.group(1), match.group(2)) != (labels[failing], alone[failing][0]):
            problems.append(f"blames {match.group(1)} {match.group(2)}, expected {labels[failing]} {alone[failing][0]}")
        return problems
    if result.returncode != 0 or result.stderr:
        return [f"status {result.returncode}, stderr {result.stderr!r}"]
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
