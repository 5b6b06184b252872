#!/usr/bin/env python3
"""warrior-tune through the command: each variant of a small grid against trace-battle
--challenger on warrior-asm -D output, the same bytes for any --threads, the searches within
their budget, the best warrior's file, skipped variants and usage errors.

    warrior_tune_test.py --tune warrior-tune --battle trace-battle --asm warrior-asm --sources examples/source
"""
import argparse
import csv
import io
import json
import os
import sys
import tempfile

from tuned_warrior import opponents_in, write_tuned
from redtrace_test import check, finish, run

BATTLE = ["--preset", "tiny", "--rounds", "8", "--seed", "5", "--cycles", "3000"]
VARY = ["--vary", "STEP=2..5", "--vary", "GAP=0..4/2"]


def read_csv(path):
    """The rows after the run's line, which begins the whole run's CSV."""
    with open(path, newline="", encoding="utf-8") as f:
        rows = list(csv.reader(f))
    check(len(rows) > 0 and len(rows[0]) == 1 and rows[0][0].startswith("# warrior-tune run "),
          "%s begins with the run's line: %r" % (path, rows[:1]))
    return rows[1:]


def assemble(args, source, out, defines):
    result = run([args.asm, "--preset", "tiny"] + ["-D%s=%d" % d for d in defines] + [source])
    if result.returncode == 0:
        with open(out, "wb") as f:
            f.write(result.stdout)
    return result


def challenger_run(args, variant, opponents, options):
    result = run([args.battle, "--quiet", "--json", "--load-file"] + options + ["--challenger", variant] + opponents)
    check(result.returncode == 0, "trace-battle %s: %r" % (variant, result.stderr))
    return json.loads(result.stdout) if result.returncode == 0 else None


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tune", required=True)
    parser.add_argument("--battle", required=True)
    parser.add_argument("--asm", required=True)
    parser.add_argument("--sources", required=True)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as base:
        source = write_tuned(base)
        opponents = opponents_in(args.sources)
        loaded = []
        for k, opponent in enumerate(opponents):
            loaded.append(os.path.join(base, "opponent%d.rc" % k))
            check(assemble(args, opponent, loaded[-1], []).returncode == 0, "warrior-asm %s" % opponent)

        outputs = {}
        for threads in (1, 2, 3):
            folder = os.path.join(base, "threads%d" % threads)
            os.mkdir(folder)
            result = run([args.tune, "--quiet", "--threads", str(threads), "--csv", os.path.join(folder, "t.csv"),
                          "--best", os.path.join(folder, "best.red")] + VARY + BATTLE + [source] + opponents)
            check(result.returncode == 0, "threads %d: %r" % (threads, result.stderr))
            with open(os.path.join(folder, "t.csv"), "rb") as f, open(os.path.join(folder, "best.red"), "rb") as g:
                outputs[threads] = (result.stdout, f.read(), g.read())
        check(outputs[1] == outputs[2] == outputs[3], "the same bytes for 1, 2 and 3 threads")

        rows = read_csv(os.path.join(base, "threads1", "t.csv"))
        header = rows[0]
        check(header == ["STEP", "GAP", "score", "std_error", "wins", "losses", "ties", "Imp", "Dwarf", "Stone",
                         "message"], "CSV header %r" % header)
        grid = [(s, g) for s in range(2, 6) for g in (0, 2, 4)]
        check([(int(r[0]), int(r[1])) for r in rows[1:]] == grid, "the whole grid in order")
        best = None
        for row in rows[1:]:
            step, gap = int(row[0]), int(row[1])
            variant = os.path.join(base, "variant_%d_%d.rc" % (step, gap))
            made = assemble(args, source, variant, [("STEP", step), ("GAP", gap)])
            if step == 3:
                check(made.returncode != 0 and row[2] == "" and "assertion failed" in row[-1],
                      "STEP=3 fails to assemble and is skipped: %r" % row)
                continue
            check(made.returncode == 0 and row[-1] == "", "variant %d %d assembles" % (step, gap))
            record = challenger_run(args, variant, loaded, BATTLE)
            if record is None:
                continue
            pairings = record["pairings"]
            wins = sum(p["wins_a"] for p in pairings)
            losses = sum(p["wins_b"] for p in pairings)
            ties = sum(p["ties"] for p in pairings)
            check([int(x) for x in row[4:7]] == [wins, losses, ties],
                  "variant %d %d: %r against %d/%d/%d" % (step, gap, row[4:7], wins, losses, ties))
            per_opponent = ["%.2f" % ((3 * p["wins_a"] + p["ties"]) * 100 / 8) for p in pairings]
            check(row[7:10] == per_opponent, "variant %d %d per opponent %r %r" % (step, gap, row[7:10], per_opponent))
            score = (3 * wins + ties) * 100 / (8 * 3)
            check(row[2] == "%.2f" % score, "variant %d %d score %s, not %.2f" % (step, gap, row[2], score))
            if best is None or score > best[0]:
                best = (score, step, gap)

        stdout = outputs[1][0].decode()
        check(stdout.splitlines()[1].split()[-2:] == ["STEP=%d" % best[1], "GAP=%d" % best[2]],
              "the best variant ranks first: %r, %r" % (stdout.splitlines()[:2], best))
        check("12 variants played against 3 opponents, 3 skipped" in stdout, "the summary line: %r" % stdout)
        best_source = os.path.join(base, "threads1", "best.red")
        check(";tuned by warrior-tune: score %.2f" % best[0] in outputs[1][2].decode(), "the best file's comment")
        from_best = run([args.asm, "--preset", "tiny", best_source])
        from_defines = run([args.asm, "--preset", "tiny", "-DSTEP=%d" % best[1], "-DGAP=%d" % best[2], source])
        check(from_best.returncode == 0 and from_best.stdout == from_defines.stdout,
              "the best file assembles to the best variant")

        # --confirm: the best three again on other placements, ranked by that; the page for two constants.
        out = os.path.join(base, "confirm.csv")
        page = os.path.join(base, "confirm.html")
        result = run([args.tune, "--quiet", "--confirm", "3", "--confirm-rounds", "5", "--csv", out, "--html", page]
                     + VARY + BATTLE + [source] + opponents)
        check(result.returncode == 0, "--confirm: %r" % result.stderr)
        rows = read_csv(out) if result.returncode == 0 else [[]]
        check(rows[0][-2:] == ["confirm_score", "confirm_std_error"], "confirmation columns: %r" % rows[0])
        confirmed = [r for r in rows[1:] if r[-2] != ""]
        check(len(confirmed) == 3, "three variants confirmed: %r" % confirmed)
        again = BATTLE[:]
        again[again.index("--rounds") + 1] = "5"
        again[again.index("--seed") + 1] = str(5 ^ 0x636F6E6669726D00)
        for row in confirmed:
            variant = os.path.join(base, "variant_%s_%s.rc" % (row[0], row[1]))
            record = challenger_run(args, variant, loaded, again)
            if record is not None:
                points = sum(3 * p["wins_a"] + p["ties"] for p in record["pairings"])
                check(row[-2] == "%.2f" % (points * 100 / (5 * 3)), "confirmation of %r" % row[:2])
        top = result.stdout.decode().splitlines()
        best_confirm = max(float(r[-2]) for r in confirmed)
        check(len(top) > 1 and top[1].split()[6] == "%.2f" % best_confirm, "ranked by the confirmation: %r" % top[:3])
        with open(page, encoding="utf-8") as f:
            text = f.read()
        check("<svg" in text and "STEP=4 GAP=0: " in text and "did not assemble" in text, "the heat map's page")
        page1 = os.path.join(base, "one.html")
        result = run([args.tune, "--quiet", "--html", page1, "--vary", "STEP=2..6"] + BATTLE + [source] + opponents)
        with open(page1, encoding="utf-8") as f:
            text = f.read()
        check(result.returncode == 0 and 'class="band"' in text and "STEP=5: " in text, "the one-constant page")
        # Under spread positions the confirmation with the same rounds plays the middles between the
        # search's positions: the same rounds again would give every confirmed variant its own score.
        spread_rows = []
        for threads in ("1", "3"):
            out = os.path.join(base, "spread%s.csv" % threads)
            result = run([args.tune, "--quiet", "--threads", threads, "--confirm", "6", "--positions", "spread",
                          "--csv", out] + VARY + BATTLE + [source] + opponents)
            check(result.returncode == 0, "--confirm under spread: %r" % result.stderr)
            spread_rows.append(read_csv(out)[1:] if result.returncode == 0 else [])
        check(spread_rows[0] == spread_rows[1], "the confirmation under spread is the same for any --threads")
        confirmed = [r for r in spread_rows[0] if r[-2] != ""]
        check(len(confirmed) == 6, "six variants confirmed under spread: %r" % confirmed)
        check(any(r[-2:] != r[2:4] for r in confirmed),
              "the confirmation under spread meets other placements: %r" % [r[2:4] + r[-2:] for r in confirmed])
        result = run([args.tune, "--quiet", "--confirm", "2", "--positions", "all"] + VARY + BATTLE[:2] +
                     [source] + opponents)
        check(result.returncode == 2 and "--confirm plays on other placements" in result.stderr.decode(),
              "--confirm with every position: %r" % result.stderr[:200])

        # Shards: K mod M of the variants each, merged in any order into the whole run's CSV.
        whole = os.path.join(base, "threads1", "t.csv")
        for search in (["--search", "grid"], ["--search", "random", "--budget", "7"]):
            shards = []
            for k in (2, 0, 1):
                shards.append(os.path.join(base, "shard%d.csv" % k))
                result = run([args.tune, "--quiet", "--shard", "%d/3" % k, "--csv", shards[-1]] + search + VARY +
                             BATTLE + [source] + opponents)
                check(result.returncode == 0, "shard %d: %r" % (k, result.stderr))
            merged = os.path.join(base, "merged.csv")
            result = run([args.tune, "--merge", merged] + shards)
            check(result.returncode == 0, "--merge: %r" % result.stderr)
            reference = whole
            if search[1] == "random":
                reference = os.path.join(base, "random_whole.csv")
                run([args.tune, "--quiet", "--csv", reference] + search + VARY + BATTLE + [source] + opponents)
            with open(merged, "rb") as f, open(reference, "rb") as g:
                check(f.read() == g.read(), "%s: the merged shards are the whole run's CSV" % search[1])
        other = os.path.join(base, "other.csv")
        run([args.tune, "--quiet", "--shard", "1/3", "--csv", other] + VARY + BATTLE[:-2] + ["--cycles", "2999", source]
            + opponents)
        for given, message in (([shards[0], shards[1]], "is missing"),
                               ([shards[0], shards[1], shards[1], shards[2]], "is given twice"),
                               ([shards[1], shards[2], other], "another tuning run"),
                               ([source], "is not a shard's CSV")):
            result = run([args.tune, "--merge", os.path.join(base, "bad.csv")] + given)
            check(result.returncode == 1 and message in result.stderr.decode()
                  and not os.path.exists(os.path.join(base, "bad.csv")),
                  "--merge %r: %d %r" % (given, result.returncode, result.stderr))

        # Random and refining searches stay within the budget, each variant once, the same bytes for any threads.
        for search, budget in (("random", "5"), ("refine", "7")):
            seen = []
            for threads in ("1", "2"):
                out = os.path.join(base, "%s%s.csv" % (search, threads))
                result = run([args.tune, "--quiet", "--threads", threads, "--search", search, "--budget", budget,
                              "--csv", out, "--vary", "STEP=2..40/2", "--vary", "GAP=0..10"] + BATTLE +
                             [source] + opponents)
                check(result.returncode == 0, "%s: %r" % (search, result.stderr))
                seen.append(read_csv(out) if result.returncode == 0 else [])
            values = [tuple(r[:2]) for r in seen[0][1:]]
            check(seen[0] == seen[1], "%s: the same rows for 1 and 2 threads" % search)
            check(0 < len(values) <= int(budget) and len(set(values)) == len(values),
                  "%s: %d distinct variants within %s" % (search, len(values), budget))
            if search == "random":
                check(len(values) == 5, "random plays the whole budget")

        usage = [
            (["--vary", "STEP=9..2"], "LO 9 is above HI 2"),
            (["--vary", "STEP=2..9/0"], "STEP 0 is not above 0"),
            (["--vary", "STEP=2..9/-1"], "STEP -1 is not above 0"),
            (["--vary", "STEP=2-9"], "is not LO..HI"),
            (["--vary", "SPEED=1..4"], "has no line 'SPEED EQU ...'"),
            (["--vary", "STEP=1..400", "--search", "grid", "--budget", "100"],
             "the grid has 400 variants, above the budget of 100: give --budget 400"),
            (["--search", "everything", "--vary", "STEP=1..4"], "'everything' is not grid, random or refine"),
            (["--shard", "0/2", "--csv", os.path.join(base, "x.csv"), "--search", "refine", "--vary", "STEP=1..4"],
             "--shard splits a grid or random search"),
            (["--shard", "0/2", "--vary", "STEP=1..4"], "--shard writes its variants with --csv FILE"),
            (["--shard", "2/2", "--vary", "STEP=1..4"], "'2/2' is not K/M with 0 <= K < M"),
            ([], "no --vary"),
        ]
        for options, message in usage:
            result = run([args.tune, "--quiet"] + options + BATTLE + [source] + opponents[:1])
            check(result.returncode == 2 and message in result.stderr.decode(),
                  "%r: %d %r" % (options, result.returncode, result.stderr[:300]))
        result = run([args.tune, "--quiet", "--vary", "STEP=2..4", source])
        check(result.returncode == 2 and "missing OPPONENT" in result.stderr.decode(), "no opponent")
        result = run([args.tune, "--quiet", "--vary", "STEP=2..4", os.path.join(base, "none.red"), opponents[0]])
        check(result.returncode == 1 and "none.red" in result.stderr.decode(), "a missing warrior file")
    return finish("warrior-tune")


if __name__ == "__main__":
    sys.exit(main())
