#!/usr/bin/env python3
"""Placement rules through trace-battle: each round of --positions all against the same round
played at --position D, spread positions by the rule, the record and the identifier.

    positions_test.py --battle trace-battle --sources examples/source
"""
import argparse
import json
import os
import sys
import tempfile

from redtrace_test import check, finish, read_rounds_log_file, run

SMALL = ["--core-size", "80", "--max-length", "10", "--min-distance", "10", "--cycles", "600",
         "--max-processes", "16", "--quiet", "--threads", "2"]


def rounds_log(args, base, name, warriors, options):
    log = os.path.join(base, name + ".csv")
    out = os.path.join(base, name)
    result = run([args.battle] + SMALL + options + ["--rounds-log", log, "--out", out] + warriors)
    check(result.returncode == 0, "%s: %r" % (name, result.stderr))
    if result.returncode != 0:
        return [], {}
    with open(os.path.join(out, "battle.json"), encoding="utf-8") as f:
        record = json.load(f)
    return read_rounds_log_file(log)[1], record


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--battle", required=True)
    parser.add_argument("--sources", required=True)
    args = parser.parse_args()
    warriors = [os.path.join(args.sources, n) for n in ("dwarf.red", "imp.red", "stone.red")]
    legal = 80 - 2 * 10 + 1
    with tempfile.TemporaryDirectory() as base:
        every, record = rounds_log(args, base, "all", warriors, ["--positions", "all"])
        check(record.get("parameters", {}).get("positions") == "all", "the record names the rule: %r" % record)
        check(record.get("parameters", {}).get("rounds") == legal, "one round per legal position")
        pairings = sorted(set(row[0] for row in every))
        check(len(every) == legal * len(pairings) and len(pairings) == 3, "all rounds of 3 pairings: %d" % len(every))
        for pairing in pairings:
            rows = [row for row in every if row[0] == pairing]
            check([row[4] for row in rows] == list(range(10, 71)), "pairing %d: positions 10 .. 70 in order" % pairing)
        # Round r of the whole run is round 0 of a run at --position D with the same first mover.
        for d in (10, 11, 40, 69, 70):
            fixed, _ = rounds_log(args, base, "at%d" % d, warriors, ["--position", str(d), "--rounds", "2"])
            r = d - 10
            for row in fixed:
                if row[1] != r % 2:
                    continue
                match = [x for x in every if x[0] == row[0] and x[1] == r]
                check(len(match) == 1 and match[0][4:] == row[4:],
                      "position %d, pairing %d: %r against %r" % (d, row[0], match, row))

        spread, spread_record = rounds_log(args, base, "spread", warriors, ["--positions", "spread", "--rounds", "7"])
        expected = [10 + (i * legal) // 7 for i in range(7)]
        check([row[4] for row in spread if row[0] == 0] == expected, "spread positions %r" % expected)
        check(spread_record.get("parameters", {}).get("positions") == "spread", "spread in the record")
        # No draws: another seed meets the same placements; the identifier still tells runs apart.
        other, other_record = rounds_log(args, base, "spread2", warriors,
                                         ["--positions", "spread", "--rounds", "7", "--seed", "99"])
        check([row[4] for row in other] == [row[4] for row in spread], "the seed does not move spread placements")
        plain, plain_record = rounds_log(args, base, "random", warriors, ["--rounds", "7"])
        ids = {spread_record.get("run"), other_record.get("run"), plain_record.get("run")}
        check(len(ids) == 3, "three runs, three identifiers: %r" % ids)
        check("positions" not in plain_record.get("parameters", {}), "random positions write no rule")

        for options, message in (
                (["--positions", "all", "--rounds", "5"], "--positions all plays one round for each of the 61"),
                (["--positions", "spread", "--position", "20"], "exclude each other"),
                (["--positions", "near"], "'near' is not all, spread or random")):
            result = run([args.battle] + SMALL + options + warriors[:2])
            check(result.returncode == 2 and message in result.stderr.decode(),
                  "%r: %d %r" % (options, result.returncode, result.stderr[:200]))
    return finish("positions")


if __name__ == "__main__":
    sys.exit(main())
