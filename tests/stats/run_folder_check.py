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
    expected = expected_matrix(record)
    c = record["parameters"]["challengers"]
    if c:
        # A benchmark's matrix: its challengers as rows, its opponents as columns, by index.
        expected = [row[c:] for row in expected[:c]]
    check(results["matrix"] == expected, what + ": matrix %r" % results["matrix"])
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
    # Challengers 0 and 1 meet the opponents 2 and 3: every cell of the 2 x 2 matrix.
    met = [[cell is not None for cell in row] for row in matrix]
    check(met == [[True, True], [True, True]], "benchmark: who met whom %r" % met)
    text = run([args.stats, folder]).stdout.decode()
    check(" -  Sitter" in text or " -  Bomber" in text, "benchmark: opponents not shown unranked")


def benchmark_cases(args, base, warriors):
    """A benchmark record: the table per 100 rounds is trace-battle's own, each challenger's average
    the mean of its lines; the challengers alone are ranked, by score per round; the matrix has
    the challengers as rows and the opponents as columns; text, JSON, CSV and the page agree."""
    folder = os.path.join(base, "benchmark")
    line = [args.battle, "--quiet", "--rounds", "6", "--out", folder]
    for challenger in warriors[:3]:
        line += ["--challenger", challenger]
    played = run(line + warriors[3:])
    check(played.returncode == 0, "benchmark: trace-battle %r" % played.stderr)
    with open(os.path.join(folder, "battle.json")) as f:
        record = json.load(f)
    names = [w["name"] for w in record["warriors"]]
    # trace-battle's table: "challenger C NAME", then "wins losses ties score  B NAME" lines and the average.
    battle_lines = {}
    current = None
    for text_line in played.stdout.decode().splitlines():
        if text_line.startswith("challenger "):
            current = int(text_line.split()[1])
            battle_lines[current] = []
        elif current is not None and text_line.strip() and not text_line.strip().startswith("wins"):
            fields = text_line.split()
            battle_lines[current].append([float(x) for x in fields[:4]])
    out = json.loads(run([args.stats, "--json", folder]).stdout)["results"]
    bench = out["benchmark"]
    check(bench["challengers"] == [0, 1, 2] and bench["opponents"] == list(range(3, len(names))),
          "benchmark: challengers and opponents %r" % bench)
    for c in range(3):
        mine = [[x["wins"], x["losses"], x["ties"], x["score"]] for x in bench["table"][c]]
        average = bench["average"][c]
        mine.append([average["wins"], average["losses"], average["ties"], average["score"]])
        check(mine == battle_lines.get(c), "benchmark: challenger %d %r, trace-battle %r" % (c, mine, battle_lines.get(c)))
    # Ranked: the challengers only, by score per round.
    per_round = {c: record["warriors"][c]["score"] / sum(p["wins_a"] + p["wins_b"] + p["ties"]
                                                         for p in record["pairings"] if c in (p["a"], p["b"]))
                 for c in range(3)}
    check(out["ranked"] == sorted(range(3), key=lambda c: (-per_round[c], c)), "benchmark: ranked %r" % out["ranked"])
    check([w["rank"] for w in out["warriors"][3:]] == [None] * (len(names) - 3), "benchmark: an opponent is ranked")
    check(len(out["matrix"]) == 3 and all(len(row) == len(names) - 3 for row in out["matrix"]),
          "benchmark: matrix shape %r" % out["matrix"])
    rows = list(csv.reader(io.StringIO(run([args.stats, "--csv", "benchmark", folder]).stdout.decode())))
    check(rows[0] == ["challenger", "opponent", "rounds", "wins", "losses", "ties", "score"], "benchmark: CSV header")
    expected_rows = []
    for c in range(3):
        for x in bench["table"][c]:
            expected_rows.append([names[c], names[x["opponent"]], str(x["rounds"])] +
                                 ["%.1f" % x[k] for k in ("wins", "losses", "ties", "score")])
        a = bench["average"][c]
        expected_rows.append([names[c], "", str(sum(x["rounds"] for x in bench["table"][c]))] +
                             ["%.1f" % a[k] for k in ("wins", "losses", "ties", "score")])
    check(rows[1:] == expected_rows, "benchmark: CSV rows %r" % rows[1:])
    matrix_rows = list(csv.reader(io.StringIO(run([args.stats, "--csv", "matrix", folder]).stdout.decode())))[1:]
    check({r[0] for r in matrix_rows} <= set(names[:3]), "benchmark: CSV matrix rows of opponents")
    text = run([args.stats, folder]).stdout.decode()
    check("benchmark (per 100 rounds: wins, losses, ties, score of 300)" in text, "benchmark: no table in the text")
    for c in range(3):
        a = bench["average"][c]
        check(("%.1f  average" % a["score"]) in text, "benchmark: challenger %d's average not in the text" % c)
    matrix_text = text.split("score matrix")[1].strip().split("\n\n")[1].splitlines()
    check(len(matrix_text) == 4 and len(matrix_text[0].split()) == len(names) - 3,
          "benchmark: text matrix %r" % matrix_text)
    page = run([args.stats, "--html", folder]).stdout.decode()
    check(all('id="benchmark-%d"' % c in page for c in range(3)) and 'id="benchmark-3"' not in page,
          "benchmark: the page's tables")
    robin = os.path.join(base, "robin")
    check(run([args.stats, "--csv", "benchmark", robin]).stdout.decode().count("\n") == 1,
          "benchmark: a round robin's benchmark table is not empty")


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


def rounds_cases(args, base, warriors):
    """--rounds lists, per pairing and side, the rounds lost as rounds.csv has them, the cycle each
    ended in (the first mover's executed count less one) and the command that replays it; the page
    has the same tables. A folder whose record names no rounds log still reads, but not with --rounds."""
    folder = os.path.join(base, "rounds dir")
    battle(args, folder, warriors)
    with open(os.path.join(folder, "battle.json")) as f:
        record = json.load(f)
    names = [w["name"] for w in record["warriors"]]
    with open(os.path.join(folder, "rounds.csv")) as f:
        rows = [line.split(",") for line in f.read().splitlines()[1:]]
    quoted = "'" + folder + "'"
    expected = ["", "rounds lost (round, the cycle it ended in, the command that replays it)"]
    pages = []
    for k, pairing in enumerate(record["pairings"]):
        a, b = pairing["a"], pairing["b"]
        mine = [r for r in rows if int(r[0]) == k]
        expected.append("%d %s vs %d %s" % (a, names[a], b, names[b]))
        rows_of_page = 0
        for w in (a, b):
            lost = [r for r in mine if r[6] != "" and int(r[6]) != w]
            rows_of_page += max(1, len(lost))
            if not lost:
                expected.append("  %d %s lost no round" % (w, names[w]))
                continue
            expected.append("  %d %s lost %d round%s" % (w, names[w], len(lost), "" if len(lost) == 1 else "s"))
            for r in lost:
                cycle = (int(r[7]) if int(r[5]) == a else int(r[8])) - 1
                expected.append("    round %s  cycle %d  trace-replay %s --pairing %d,%d --round %s" %
                                (r[1], cycle, quoted, a, b, r[1]))
        pages.append(rows_of_page)
    check(sum(1 for line in expected if line.startswith("    round")) >= 3, "--rounds: too few losses to show")
    result = run([args.stats, "--rounds", folder])
    text = result.stdout.decode()
    check(result.returncode == 0, "--rounds: %r" % result.stderr)
    got = text.split("\nrounds lost")[1] if "\nrounds lost" in text else ""
    check(("\nrounds lost" + got).split("\n") == expected + [""], "--rounds: %r" % got[:600])
    page = run([args.stats, "--html", "--rounds", folder]).stdout.decode()
    for k, count in enumerate(pages):
        table = page.split('id="losses-%d"' % k)[1].split("</table>")[0] if 'id="losses-%d"' % k in page else ""
        check(table.count("<tr>") == count + 1, "--html --rounds: pairing %d has %d rows" % (k, table.count("<tr>")))
    check(("trace-replay &#39;" + folder) in page or ("trace-replay '" + folder) in page, "--html --rounds: no command")
    check('id="losses-' not in run([args.stats, "--html", folder]).stdout.decode(), "--html lists losses unasked")

    usage = [(["--rounds", "--json", folder], "--rounds goes with the summary or --html"),
             (["--rounds", os.path.join(folder, record["warriors"][0]["trace"])], "--rounds needs a run's folder")]
    for line, message in usage:
        result = run([args.stats] + line)
        check(result.returncode == 2 and message.encode() in result.stderr, "%r: %r" % (line, result.stderr))

    log = os.path.join(folder, "rounds.csv")
    with open(log) as f:
        lines = f.read().splitlines(True)
    first = lines[1].split(",")
    first[6] = str(first[3]) if first[6] != first[3] else str(first[2])
    with open(log, "w") as f:
        f.writelines([lines[0], ",".join(first)] + lines[2:])
    result = run([args.stats, "--rounds", folder])
    check(result.returncode == 1 and (log + ":").encode() in result.stderr and b"wins and ties" in result.stderr,
          "a rounds log that does not match the record: %r" % result.stderr)
    os.remove(log)
    result = run([args.stats, folder])
    check(result.returncode == 1 and b"no such rounds log" in result.stderr, "missing rounds.csv: %r" % result.stderr)
    del record["rounds_log"]
    with open(os.path.join(folder, "battle.json"), "w") as f:
        json.dump(record, f)
    check(run([args.stats, folder]).returncode == 0, "a record without a rounds log is not read")
    result = run([args.stats, "--rounds", folder])
    check(result.returncode == 1 and b"names no rounds log" in result.stderr, "no rounds log: %r" % result.stderr)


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
            rounds_cases(args, base, own + examples)
            benchmark_cases(args, base, [examples[0], own[2], examples[2], examples[1], own[1], own[0]])
            crafted_counts(args, base, own)
    return finish("run folder")


if __name__ == "__main__":
    sys.exit(main())
