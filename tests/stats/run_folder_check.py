#!/usr/bin/env python3
"""trace-stats on a run's folder made by trace-battle: the results against battle.json, the score
matrix by hand, the failures of a folder whose record or traces are missing or bad or whose counts
cannot be, and (with
--chromium) a hostile warrior name rendered as text in the HTML page.

    run_folder_check.py --stats trace-stats --battle trace-battle --warriors examples/warriors [--browser]

With --browser it only renders the page, and exits 77 (skipped) when no Chromium is installed.
"""
import argparse
import csv
import io
import json
import os
import resource
import shutil
import subprocess
import sys
import tempfile

from redtrace_test import check, finish, run
from redtrace_test.chromium import SKIPPED, dump_dom, find_chromium

HOSTILE = "</script><img src=x onerror=alert(1)>"


def battle(args, folder, warriors):
    result = run([args.battle, "--quiet", "--rounds", "6", "--out", folder] + warriors)
    if result.returncode != 0:
        raise SystemExit("trace-battle failed: " + result.stderr.decode())


def write_warriors(folder):
    """Three small warriors of our own, one with a hostile name and author."""
    sources = {
        "hostile.red": ";redcode-94\n;name %s\n;author <b>&amp;\n;assert 1\nMOV.I $0, $1 ; <img src=y onerror=alert(2)>\nEND\n"
                       % HOSTILE,
        "sitter.red": ";redcode-94\n;name Sitter\n;assert 1\nJMP.A $0, $0\nEND\n",
        "bomber.red": ";redcode-94\n;name Bomber\n;assert 1\nADD.AB #4, $3\nMOV.I $2, @2\nJMP.A $-2, $0\nDAT.F #0, #0\nEND\n",
    }
    paths = []
    for name, text in sources.items():
        path = os.path.join(folder, name)
        with open(path, "w") as f:
            f.write(text)
        paths.append(path)
    return paths


def expected_matrix(record):
    """Percentages by index from the pairings: None where two warriors did not meet."""
    n = len(record["warriors"])
    score = [[0] * n for _ in range(n)]
    rounds = [[0] * n for _ in range(n)]
    for p in record["pairings"]:
        a, b = p["a"], p["b"]
        played = p["wins_a"] + p["wins_b"] + p["ties"]
        rounds[a][b] += played
        rounds[b][a] += played
        score[a][b] += 3 * p["wins_a"] + p["ties"]
        score[b][a] += 3 * p["wins_b"] + p["ties"]
    return [[None if rounds[r][c] == 0 else round(100.0 * score[r][c] / (3 * rounds[r][c]), 1) for c in range(n)]
            for r in range(n)]


def results_checks(args, folder, what):
    with open(os.path.join(folder, "battle.json")) as f:
        record = json.load(f)
    result = run([args.stats, "--json", folder])
    check(result.returncode == 0, "%s: --json exit %d: %s" % (what, result.returncode, result.stderr))
    if result.returncode != 0:
        return
    out = json.loads(result.stdout)
    results = out["results"]
    check(results["run"] == record["run"], what + ": run identifier")
    for w, given in zip(results["warriors"], record["warriors"]):
        for key in ("name", "author", "file", "wins", "losses", "ties", "score"):
            check(w[key] == given[key], "%s: %s of %s: %r, battle.json %r" % (what, key, given["name"], w[key], given[key]))
    check([w["files"] for w in out["warriors"]] == [[os.path.join(folder, w["trace"])] for w in record["warriors"]],
          what + ": the traces read are those the record names")
    check(results["matrix"] == expected_matrix(record), what + ": matrix %r" % results["matrix"])
    text = run([args.stats, folder])
    check(text.returncode == 0 and b"score matrix" in text.stdout, what + ": text output")
    table = run([args.stats, "--csv", "results", folder])
    rows = list(csv.DictReader(io.StringIO(table.stdout.decode())))
    check(sorted((r["warrior"], int(r["score"])) for r in rows) ==
          sorted((w["name"], w["score"]) for w in record["warriors"]), what + ": CSV results")
    return record


def matrix_cases(args, base, warriors):
    """Round robin and benchmark: who met whom, the percentages from the pairings."""
    folder = os.path.join(base, "robin")
    battle(args, folder, warriors)
    record = results_checks(args, folder, "round robin")
    matrix = expected_matrix(record)
    check(all(matrix[k][k] is None for k in range(len(matrix))), "round robin: a warrior meets itself")
    check(all(matrix[r][c] is not None for r in range(3) for c in range(3) if r != c), "round robin: a pair did not meet")

    folder = os.path.join(base, "bench")
    battle(args, folder, ["--challenger", warriors[0], "--challenger", warriors[1], warriors[2], warriors[3]])
    record = results_checks(args, folder, "benchmark")
    out = json.loads(run([args.stats, "--json", folder]).stdout)
    matrix = out["results"]["matrix"]
    check(record["parameters"]["challengers"] == 2, "benchmark: challengers in battle.json")
    # Challengers 0 and 1 meet only the opponents 2 and 3.
    met = [[cell is not None for cell in row] for row in matrix]
    check(met == [[False, False, True, True], [False, False, True, True], [True, True, False, False],
                  [True, True, False, False]], "benchmark: who met whom %r" % met)
    text = run([args.stats, folder]).stdout.decode()
    check(" -  " in text or text.rstrip().endswith("-"), "benchmark: no dash in the text matrix")


def failure_cases(args, base, warriors):
    folder = os.path.join(base, "failing")
    battle(args, folder, warriors[:2])
    with open(os.path.join(folder, "battle.json")) as f:
        record = json.load(f)
    record_path = os.path.join(folder, "battle.json")

    def expect_failure(what, *needles):
        result = run([args.stats, folder])
        err = result.stderr.decode()
        check(result.returncode == 1, "%s: exit %d" % (what, result.returncode))
        check(result.stdout == b"", what + ": something on standard output")
        check(err.startswith("trace-stats: ") and err.count("\n") == 1, what + ": one message line: %r" % err)
        for needle in needles:
            check(needle in err, "%s: %r not in %r" % (what, needle, err))

    trace = os.path.join(folder, record["warriors"][1]["trace"])
    shutil.move(trace, trace + ".away")
    expect_failure("missing trace", trace, record_path)
    shutil.move(trace + ".away", trace)

    with open(record_path, "rb") as f:
        good = f.read()
    with open(record_path, "wb") as f:
        f.write(good[: len(good) // 2])
    expect_failure("damaged battle.json", record_path)
    with open(record_path, "wb") as f:
        f.write(good.replace(b'"trace":"', b'"trace":"../', 1))
    expect_failure("trace outside the folder", record_path, "warriors[0].trace")
    os.remove(record_path)
    expect_failure("no battle.json", record_path)

    # Traces given to the wrong warriors.
    with open(record_path, "wb") as f:
        swapped = json.loads(good)
        swapped["warriors"][0]["trace"], swapped["warriors"][1]["trace"] = (swapped["warriors"][1]["trace"],
                                                                            swapped["warriors"][0]["trace"])
        f.write(json.dumps(swapped).encode())
    expect_failure("traces swapped", "carries warrior index 1", record_path)

    result = run([args.stats, "--csv", "matrix", os.path.join(folder, record["warriors"][0]["trace"])])
    check(result.returncode == 2 and b"need a run's folder" in result.stderr, "--csv matrix of trace files")


def limited(command):
    """Runs `command` under a time-out, a CPU limit and (outside sanitizer builds, whose shadow memory
    cannot live under it) a 512 MiB address-space limit."""
    def limits():
        resource.setrlimit(resource.RLIMIT_CPU, (20, 20))
        if "ASAN_OPTIONS" not in os.environ:
            resource.setrlimit(resource.RLIMIT_AS, (512 << 20, 512 << 20))
    return subprocess.run(command, capture_output=True, check=False, timeout=60, preexec_fn=limits)


def crafted_counts(args, base, warriors):
    """Records whose counts no played run can hold are refused by trace-stats with the member named,
    never printed as huge totals or percentages: wins of 2^64 - 1, a pairing of more rounds than
    the run's, a profile adding up past 2^64, more executed than the rounds can run."""
    folder = os.path.join(base, "crafted")
    battle(args, folder, warriors[:2])
    record_path = os.path.join(folder, "battle.json")
    with open(record_path) as f:
        good = json.load(f)
    big = (1 << 64) - 1

    def set_wins(r):
        r["warriors"][0]["wins"] = big

    def set_ties(r):
        r["pairings"][0]["ties"] += 1

    def set_own(r):
        r["warriors"][1]["profile"]["own"][0] = big

    def set_executed(r):
        r["executed"] = big

    cases = [
        ("wins of 2^64 - 1", set_wins, "warriors[0].wins: %d, not the" % big),
        ("a pairing of a round too many", set_ties, "pairings[0]: wins_a + wins_b + ties is not the run's 6 rounds"),
        ("a profile past 2^64", set_own, "warriors[1].profile: its counts add up past 2^64 - 1"),
        ("executed of 2^64 - 1", set_executed, "executed: %d, not the" % big),
    ]
    for what, change, message in cases:
        record = json.loads(json.dumps(good))
        change(record)
        with open(record_path, "w") as f:
            json.dump(record, f)
        for options in ([], ["--listings"], ["--json"]):
            result = limited([args.stats] + options + [folder])
            err = result.stderr.decode()
            check(result.returncode == 1 and result.stdout == b"" and err.startswith(
                "trace-stats: %s: %s" % (record_path, message)) and err.count("\n") == 1,
                "%s %r: %d %r" % (what, options, result.returncode, err))


def browser_case(args, base, own):
    chromium = find_chromium()
    if not chromium:
        return SKIPPED
    folder = os.path.join(base, "hostile")
    battle(args, folder, own)
    page = os.path.join(base, "hostile.html")
    with open(page, "wb") as f:
        subprocess.run([args.stats, "--html", folder], stdout=f, check=True)
    result = dump_dom(chromium, "file://" + page, os.path.join(base, "profile"), 180)
    dom = result.stdout.decode("utf-8")
    check(result.returncode == 0 and "</html>" in dom, "chromium could not render the page: %r" % result.stderr[-500:])
    # The name is text: escaped in the serialized DOM, no element made of it.
    check("<img" not in dom, "an <img> element came from a warrior's name")
    check("&lt;/script&gt;&lt;img src=x onerror=alert(1)&gt;" in dom, "the hostile name is not shown as text")
    check("&lt;b&gt;&amp;amp;" in dom, "the hostile author is not shown as text")
    check(dom.count("<script") == 0, "a script element in the page")
    check('id="score-matrix"' in dom and 'id="results"' in dom, "the results are not on the page")
    check('id="listing-0"' in dom and "MOV.I $0, $1 ; &lt;img src=y onerror=alert(2)&gt;" in dom,
          "the hostile source line is not shown as text in the listing")
    return 0


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--stats", required=True)
    parser.add_argument("--battle", required=True)
    parser.add_argument("--warriors", required=True)
    parser.add_argument("--browser", action="store_true")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as base:
        own = write_warriors(base)
        if args.browser:
            status = browser_case(args, base, own)
            if status != 0:
                return status
        else:
            examples = [os.path.join(args.warriors, name) for name in ("dwarf.red", "imp.red", "paper.red")]
            matrix_cases(args, base, own + [examples[0]])
            failure_cases(args, base, own)
            crafted_counts(args, base, own)
    return finish("run folder")


if __name__ == "__main__":
    sys.exit(main())
