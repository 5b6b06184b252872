#!/usr/bin/env python3
"""Command tests of trace-battle: the whole road to trace-report, determinism across threads
and runs, trace files that are replaced only when a run succeeds, exit statuses and JSON. Fixed
command lines with exact output are command cases in tests/commands/trace-battle.

    trace_battle_command_test.py --battle build/.../trace-battle --report build/.../trace-report \
        --warriors examples/warriors
"""
import argparse
import hashlib
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

from redtrace_test import check, finish, read_rounds_log_file, read_trace_records, run, traces, tree


def record_checks(out1, out2, result, warriors, trace_names):
    """battle.json: the JSON results with the run's identifier, each warrior's trace and SHA-256."""
    with open(os.path.join(out1, "battle.json"), "rb") as f:
        record = json.load(f)
    with open(os.path.join(out2, "battle.json"), "rb") as f:
        record2 = json.load(f)
    check(re.fullmatch("[0-9a-f]{64}", record.get("run", "")) is not None, "run identifier %r" % record.get("run"))
    check(record["run"] == record2["run"], "the same run with another thread count has another identifier")
    check(record.get("rounds_log") == "rounds.csv", "the record names no rounds log: %r" % record.get("rounds_log"))
    plain = {k: v for k, v in record.items() if k not in ("run", "rounds_log")}
    # What --json prints only with --profile is checked in profile_command_test.py.
    plain["warriors"] = [{k: v for k, v in w.items()
                          if k not in ("trace", "sha256", "load_file_text", "start", "listing", "profile")}
                         for w in record["warriors"]]
    # Each warrior as played, in the form warrior-asm writes: a replay plays it without the file.
    for w, path in zip(record["warriors"], warriors):
        text = w.get("load_file_text", "")
        check(text.startswith(";redcode-94\n") and text.endswith("END\n") and "\nORG " in text,
              "%s: load_file_text %r" % (path, text[:80]))
    check(plain == result, "battle.json holds other results than --json")
    for w, path, name in zip(record["warriors"], warriors, trace_names):
        with open(path, "rb") as f:
            digest = hashlib.sha256(f.read()).hexdigest()
        check(w.get("trace") == name and w.get("sha256") == digest, "record of warrior %d: %r" % (w["index"], w))


def read_trace(path):
    """A trace file as (warrior index, [(peer, record length)]), every record's blocks checked."""
    index, records = read_trace_records(path)
    for _, length, codes in records:
        check(len(codes) == length, "%s: record of %d codes holds %d" % (path, length, len(codes)))
    return index, [(peer, length) for peer, length, _ in records]


def read_rounds_log(path):
    header, rows = read_rounds_log_file(path)
    check(header == "pairing,round,a,b,position,first,winner,executed_a,executed_b", "rounds log header")
    return rows


def check_rounds_log(rows, result, trace_dir, rounds, what):
    """The log against the JSON results and, when given, the records of the traces."""
    pairings = result["pairings"]
    check(len(rows) == len(pairings) * rounds, what + ": one line per round")
    tally = {}
    executed = 0
    for row in rows:
        pairing, round_, a, b, position, first, winner, ex_a, ex_b = row
        check(pairing < len(pairings) and (pairings[pairing]["a"], pairings[pairing]["b"]) == (a, b),
              what + ": pairing %d is (%d, %d)" % (pairing, a, b))
        check(row[:2] == [len(tally.get("order", [])) // rounds, len(tally.get("order", [])) % rounds],
              what + ": lines in play order at %r" % (row,))
        tally.setdefault("order", []).append(row)
        check(first == (a if round_ % 2 == 0 else b), what + ": a moves first in even rounds %r" % (row,))
        check(winner in (a, b, None), what + ": winner %r" % (row,))
        check(100 <= position <= 7900, what + ": position %d" % position)
        key = (pairing, "a" if winner == a else "b" if winner == b else "t")
        tally[key] = tally.get(key, 0) + 1
        executed += ex_a + ex_b
    for k, p in enumerate(pairings):
        got = (tally.get((k, "a"), 0), tally.get((k, "b"), 0), tally.get((k, "t"), 0))
        check(got == (p["wins_a"], p["wins_b"], p["ties"]), what + ": pairing %d tally %r" % (k, got))
    check(executed == result["executed"], what + ": executed %d, JSON %d" % (executed, result["executed"]))
    if trace_dir is None:
        return
    records = {}
    for name in sorted(n for n in os.listdir(trace_dir) if n.endswith(".trc")):
        index, found = read_trace(os.path.join(trace_dir, name))
        records[index] = found
    expected = {k: [] for k in records}
    for row in rows:
        _, _, a, b, _, _, _, ex_a, ex_b = row
        expected[a].append((b, ex_a))
        expected[b].append((a, ex_b))
    for k in records:
        check(records[k] == expected[k], what + ": warrior %d's records differ from the rounds log" % k)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--battle", required=True)
    parser.add_argument("--report", required=True)
    parser.add_argument("--warriors", required=True)
    args = parser.parse_args()
    names = ["imp", "dwarf", "stone", "paper", "switcher", "vampire", "clear", "scanner", "spiral", "gate", "imp"]
    warriors = [os.path.join(args.warriors, n + ".red") for n in names]
    sources = [os.path.join(os.path.dirname(os.path.abspath(args.warriors)), "source", n + ".red") for n in names]
    source_battle = [args.battle, "--rounds", "3", "--cycles", "4000", "--seed", "7"]
    battle = source_battle + ["--load-file"]

    with tempfile.TemporaryDirectory() as tmp:
        # The whole road: traces, then trace-report on them in warrior order.
        out1 = os.path.join(tmp, "one", "deeper")
        first = run(battle + ["--threads", "1", "--json", "--out", out1] + warriors)
        check(first.returncode == 0 and first.stderr == b"", "traced run: %r" % (first.stderr,))
        result = json.loads(first.stdout)
        files = sorted(os.listdir(out1))
        want = ["%02d-%s.trc" % (k, n) for k, n in enumerate(names)]
        check(files == want + ["battle.json", "rounds.csv"], "trace names %r" % (files,))
        files = want
        page = run([args.report] + [os.path.join(out1, f) for f in files])
        check(page.returncode == 0, "trace-report on the traces: %r" % (page.stdout[-200:],))
        total = re.search(rb"<th># instructions</th><td>(\d+)</td>", page.stdout)
        check(total is not None and int(total.group(1)) == result["executed"],
              "report total %r against %d executed" % (total and total.group(1), result["executed"]))
        check(result["executed"] > 100000, "executed %d" % result["executed"])
        n = len(names)
        # Load files carry no name, even with a ;name comment: the file's stem stands for it.
        check([w["name"] for w in result["warriors"]] == names, "names")
        check([w["author"] for w in result["warriors"]] == [None] * len(names), "load files have no author")
        check([(p["a"], p["b"]) for p in result["pairings"]] == [(i, j) for i in range(n) for j in range(i + 1, n)],
              "pairing order")
        for w in result["warriors"]:
            check(w["wins"] + w["losses"] + w["ties"] == 3 * (n - 1), "rounds of warrior %d" % w["index"])
            check(w["score"] == 3 * w["wins"] + w["ties"], "score of warrior %d" % w["index"])
        check(result["parameters"]["rounds"] == 3 and result["parameters"]["pspace_size"] == 500
              and result["parameters"]["position"] is None and result["parameters"]["seed"] == 7, "parameters")

        # The same bytes with two threads and on a second run.
        out2 = os.path.join(tmp, "two")
        second = run(battle + ["--threads", "2", "--json", "--out", out2] + warriors)
        check(second.stdout.replace(b'"out":"%s"' % out2.encode(), b'"out":"%s"' % out1.encode()) == first.stdout,
              "JSON differs between --threads 1 and 2")
        check(traces(out1) == traces(out2), "traces differ between --threads 1 and 2")
        record_checks(out1, out2, result, warriors, want)
        table1 = run(battle + ["--threads", "1"] + warriors)
        table2 = run(battle + ["--threads", "2"] + warriors)
        check(table1.returncode == 0 and table1.stdout == table2.stdout, "tables differ between threads")
        check(b"rank" in table1.stdout and b"10 imp" in table1.stdout, "table text %r" % table1.stdout[:300])
        other_seed = run([args.battle, "--load-file", "--rounds", "3", "--cycles", "4000", "--seed", "8", "--json"] + warriors)
        check(other_seed.stdout != first.stdout, "another seed gives the same results")

        # A rerun replaces the traces whole.
        record_before = tree(out2)["battle.json"]
        again = run(battle + ["--threads", "2", "--json", "--out", out2] + warriors)
        check(again.returncode == 0 and traces(out1) == traces(out2), "rerun into an existing folder")
        check(tree(out2)["battle.json"] == record_before, "a rerun writes another record")
        reseeded_out = os.path.join(tmp, "reseeded")
        reseeded = run([args.battle, "--load-file", "--rounds", "3", "--cycles", "4000", "--seed", "8", "--out",
                        reseeded_out] + warriors)
        with open(os.path.join(reseeded_out, "battle.json"), "rb") as f:
            check(reseeded.returncode == 0 and json.load(f)["run"] != json.loads(record_before)["run"],
                  "another seed keeps the run identifier")

        # A folder holds one run: a trace this run would not replace is refused before anything runs
        # (three warriors name their traces 0-imp.trc and so on).
        stale = run(battle + ["--out", out2] + warriors[:3])
        check(stale.returncode == 1 and stale.stdout == b"" and stale.stderr ==
              ("trace-battle: %s is not a trace of this run: use an empty folder for --out\n"
               % os.path.join(out2, "00-imp.trc")).encode(), "stale traces: %r" % (stale.stderr,))
        check(tree(out2) == tree(out1) | {"battle.json": tree(out2)["battle.json"]}, "stale traces: folder changed")
        odd_folder = os.path.join(tmp, "odd-folder")
        os.makedirs(os.path.join(odd_folder, "dir.trc"))
        with open(os.path.join(odd_folder, "notes.txt"), "wb") as f:
            f.write(b"kept")
        kept = run(battle + ["--out", odd_folder] + warriors[:2])
        check(kept.returncode == 0, "a folder named .trc and other files are no traces: %r" % (kept.stderr,))

        # A failed run leaves the old files and no temporary ones.
        out3 = os.path.join(tmp, "three")
        os.makedirs(os.path.join(out3, "1-dwarf.trc"))
        with open(os.path.join(out3, "0-imp.trc"), "wb") as f:
            f.write(b"old")
        failed = run([args.battle, "--load-file", "--out", out3, warriors[0], warriors[1]])
        check(failed.returncode == 1 and b"1-dwarf.trc" in failed.stderr and failed.stdout == b"",
              "a directory in the way: %r" % (failed.stderr,))
        check(tree(out3) == {"0-imp.trc": b"old"}, "left behind: %r" % (sorted(tree(out3)),))
        check(sorted(os.listdir(out3)) == ["0-imp.trc", "1-dwarf.trc"], "files in the folder after a failure")
        shutil.rmtree(os.path.join(out3, "1-dwarf.trc"))
        os.makedirs(os.path.join(out3, "battle.json"))
        failed = run([args.battle, "--load-file", "--out", out3, warriors[0], warriors[1]])
        check(failed.returncode == 1 and failed.stderr == ("trace-battle: cannot write %s: not a regular file\n"
                                                           % os.path.join(out3, "battle.json")).encode(),
              "a directory in the record's way: %r" % (failed.stderr,))
        check(sorted(os.listdir(out3)) == ["0-imp.trc", "battle.json"], "files in the folder after a failed record")

        # --out naming a regular file.
        plain = os.path.join(tmp, "plain")
        with open(plain, "wb") as f:
            f.write(b"x")
        failed = run([args.battle, "--load-file", "--out", plain, warriors[0], warriors[1]])
        check(failed.returncode == 1 and b"plain" in failed.stderr, "DIR is a file: %r" % (failed.stderr,))
        failed = run([args.battle, "--load-file", "--out", os.path.join(plain, "sub"), warriors[0], warriors[1]])
        check(failed.returncode == 1, "DIR under a file")

        # A warrior that cannot be read: the loader's message after the file's name, nothing written.
        bad = os.path.join(tmp, "bad.red")
        with open(bad, "w") as f:
            f.write("MOV.I $0\n")
        out4 = os.path.join(tmp, "four")
        failed = run([args.battle, "--load-file", "--out", out4, warriors[0], bad])
        check(failed.returncode == 1 and failed.stderr.startswith(b"trace-battle: %s:1: token '" % bad.encode())
              and not os.path.exists(out4), "bad warrior: %r" % (failed.stderr,))
        missing = os.path.join(tmp, "missing.red")
        failed = run([args.battle, "--load-file", warriors[0], missing])
        check(failed.returncode == 1 and failed.stderr == b"trace-battle: %s: can't open file: No such file or directory\n"
              % missing.encode(), "missing warrior: %r" % (failed.stderr,))

        # The source twins of the example warriors play exactly as their load files.
        from_source = json.loads(run(source_battle + ["--json"] + sources).stdout)
        from_load_files = json.loads(run(battle + ["--json"] + warriors).stdout)
        check(from_source["pairings"] == from_load_files["pairings"] and
              [w["score"] for w in from_source["warriors"]] == [w["score"] for w in from_load_files["warriors"]],
              "source twins and load files play alike")
        def source_name(path):
            with open(path) as f:
                return next(line[len(";name "):].strip() for line in f if line.startswith(";name "))
        check([w["name"] for w in from_source["warriors"]] == [source_name(p) for p in sources],
              "source warriors by their ;name: %r" % ([w["name"] for w in from_source["warriors"]],))

        # Source is the default: the same line assembles (one operand: B is #0), while bad source
        # gets the assembler's messages by file and line, and nothing is written.
        failed = run([args.battle, "--out", out4, sources[0], bad])
        check(failed.returncode == 0, "one-operand MOV as source: %r" % (failed.stderr,))
        shutil.rmtree(out4)
        bad_source = os.path.join(tmp, "bad_source.red")
        with open(bad_source, "w") as f:
            f.write(";assert 1\nstart mov.i 0, 1\n        frob 1\n        jmp nowhere\n")
        failed = run([args.battle, "--out", out4, sources[0], bad_source])
        lines = failed.stderr.decode().splitlines()
        check(failed.returncode == 1 and len(lines) == 2 and lines[0].startswith(bad_source + ":3: ")
              and lines[1].startswith(bad_source + ":4: ") and not os.path.exists(out4) and failed.stdout == b"",
              "bad source: %r" % (failed.stderr,))
        failed = run([args.battle, sources[0], os.path.join(tmp, "missing.red")])
        check(failed.returncode == 1 and b"can't open file" in failed.stderr, "missing source warrior")
        long_warrior = os.path.join(tmp, "long.red")
        with open(long_warrior, "w") as f:
            f.write("NOP.F $0, $0\n" * 11)
        failed = run([args.battle, "--load-file", "--max-length", "10", "--min-distance", "10", warriors[0], long_warrior])
        check(failed.returncode == 1 and b"more than the maximum length 10" in failed.stderr,
              "too long: %r" % (failed.stderr,))

        # File names reach JSON escaped.
        odd = os.path.join(tmp, 'q"uo\\te\tx.red')
        with open(odd, "w") as f:
            f.write("JMP.B $0, $0\n")
        odd_run = run([args.battle, "--load-file", "--json", warriors[0], odd])
        check(odd_run.returncode == 0, "odd name run")
        check(json.loads(odd_run.stdout)["warriors"][1]["name"] == 'q"uo\\te\tx', "odd name in JSON")

        # Names that are not UTF-8 reach JSON as valid UTF-8, each bad sequence as U+FFFD the way
        # Python's own decoder replaces it; the output directory's name too.
        raw_name = b"w\xff\xfe\xe2\x82\xc0\xafx\n"
        raw = os.path.join(os.fsencode(tmp), raw_name + b".red")
        with open(raw, "w") as f:
            f.write("JMP.B $0, $0\n")
        raw_out = os.path.join(os.fsencode(tmp), b"out\xed\xa0\x80")
        raw_run = run([os.fsencode(args.battle), b"--load-file", b"--json", b"--out", raw_out,
                       os.fsencode(warriors[0]), raw])
        check(raw_run.returncode == 0, "name not UTF-8: run %r" % (raw_run.stderr,))
        try:
            raw_result = json.loads(raw_run.stdout.decode("utf-8"))
        except ValueError as error:
            check(False, "name not UTF-8: output is not valid JSON in UTF-8: %s" % error)
        else:
            check(raw_result["warriors"][1]["name"] == raw_name.decode("utf-8", "replace"),
                  "name not UTF-8: %r" % raw_result["warriors"][1]["name"])
            check(raw_result["warriors"][1]["file"] == raw.decode("utf-8", "replace"), "file not UTF-8")
            check(raw_result["parameters"]["out"] == raw_out.decode("utf-8", "replace"), "out not UTF-8")

        # The rounds log: the same bytes for any --threads, agreeing with the JSON and the traces.
        logged = {}
        for threads in ("1", "2"):
            log = os.path.join(tmp, "rounds%s.csv" % threads)
            out = os.path.join(tmp, "logged%s" % threads)
            ran = run(battle + ["--threads", threads, "--json", "--out", out, "--rounds-log", log] + warriors[:5])
            check(ran.returncode == 0, "rounds log run: %r" % (ran.stderr,))
            check(not [n for n in os.listdir(tmp) if ".tmp" in n], "rounds log temporary left")
            with open(log, "rb") as f:
                logged[threads] = f.read()
            check_rounds_log(read_rounds_log(log), json.loads(ran.stdout), out, 3, "rounds log, threads " + threads)
        check(logged["1"] == logged["2"], "rounds log differs between --threads 1 and 2")
        untraced_log = os.path.join(tmp, "untraced.csv")
        ran = run(battle + ["--json", "--rounds-log", untraced_log] + warriors[:5])
        with open(untraced_log, "rb") as f:
            check(f.read() == logged["1"], "rounds log differs without --out")
        # A failed run leaves the previous log as it was and no temporary file.
        failed = run(battle + ["--out", os.path.join(untraced_log, "x"), "--rounds-log", untraced_log] + warriors[:5])
        check(failed.returncode == 1, "run with a bad --out: %r" % (failed.stderr,))
        with open(untraced_log, "rb") as f:
            check(f.read() == logged["1"], "failed run changed the rounds log")
        check(not [n for n in os.listdir(tmp) if ".tmp" in n], "failed run left a temporary rounds log")
        bad_log = run(battle + ["--rounds-log", os.path.join(tmp, "none", "x.csv")] + warriors[:2])
        check(bad_log.returncode == 1 and bad_log.stderr.startswith(b"trace-battle: cannot write rounds log ")
              and bad_log.stdout == b"", "rounds log in a missing folder: %r" % (bad_log.stderr,))

        # Benchmark: challengers first, each against every opponent in order, as the log shows.
        bench_log = os.path.join(tmp, "bench.csv")
        bench_out = os.path.join(tmp, "bench")
        challengers = ["--challenger", warriors[1], "--challenger", warriors[4]]
        opponents = [warriors[0], warriors[2], warriors[3]]
        bench = run(battle + challengers + ["--json", "--out", bench_out, "--rounds-log", bench_log] + opponents)
        check(bench.returncode == 0, "benchmark run: %r" % (bench.stderr,))
        bench_result = json.loads(bench.stdout)
        check([w["name"] for w in bench_result["warriors"]] == ["dwarf", "switcher", "imp", "stone", "paper"],
              "benchmark warrior order")
        check([(p["a"], p["b"]) for p in bench_result["pairings"]] == [(0, 2), (0, 3), (0, 4), (1, 2), (1, 3), (1, 4)],
              "benchmark play order")
        check(sorted(n for n in os.listdir(bench_out) if n.endswith(".trc")) == ["0-dwarf.trc", "1-switcher.trc", "2-imp.trc", "3-stone.trc", "4-paper.trc"],
              "benchmark traces")
        check_rounds_log(read_rounds_log(bench_log), bench_result, bench_out, 3, "benchmark rounds log")
        bench_table = run(battle + ["--threads", "1"] + challengers + opponents)
        check(bench_table.returncode == 0 and bench_table.stdout == run(battle + ["--threads", "2"] + challengers + opponents).stdout,
              "benchmark tables differ between threads")
        lines = bench_table.stdout.decode().splitlines()
        check(lines[0] == "challenger 0 dwarf" and lines[6] == "" and lines[7] == "challenger 1 switcher",
              "benchmark table blocks: %r" % lines)
        for c in range(2):
            averages = [0.0] * 4
            for o in range(3):
                p = bench_result["pairings"][c * 3 + o]
                fields = lines[c * 7 + 2 + o].split()
                want = [100.0 * p["wins_a"] / 3, 100.0 * p["wins_b"] / 3, 100.0 * p["ties"] / 3,
                        100.0 * (3 * p["wins_a"] + p["ties"]) / 3]
                averages = [x + y / 3 for x, y in zip(averages, want)]
                check([float(x) for x in fields[:4]] == [round(x, 1) for x in want] and int(fields[4]) == p["b"],
                      "benchmark line %r, want %r" % (fields, want))
            fields = lines[c * 7 + 5].split()
            check(fields[4] == "average" and all(abs(float(x) - y) <= 0.05 for x, y in zip(fields[:4], averages)),
                  "benchmark average %r, want %r" % (fields, averages))

        # A fixed position, a small core, and a warrior playing itself.
        fixed = run([args.battle, "--load-file", "--json", "--core-size", "400", "--min-distance", "100", "--position", "300",
                     "--cycles", "1000", "--rounds", "4", warriors[0], warriors[0]])
        fixed_result = json.loads(fixed.stdout)
        check(fixed_result["pairings"] == [{"a": 0, "b": 1, "wins_a": 0, "wins_b": 0, "ties": 4}], "imp vs imp")
        check(fixed_result["parameters"]["position"] == 300 and fixed_result["parameters"]["pspace_size"] == 25,
              "fixed parameters")
        check(fixed_result["executed"] == 8000, "imp vs imp executed %d" % fixed_result["executed"])

        # Standard output that cannot be written.
        with open("/dev/full", "wb") as full:
            full_run = subprocess.run([args.battle, "--load-file", warriors[0], warriors[1]], stdout=full, stderr=subprocess.PIPE,
                                      check=False)
        check(full_run.returncode == 1 and b"error writing standard output" in full_run.stderr, "/dev/full")

    # Presets and the parameters that follow others, as the JSON reports them: core size, cycles,
    # max processes, max length, min distance, P-space size. Options given win over a preset
    # wherever they stand on the line.
    parameter_cases = [
        ([], (8000, 80000, 8000, 100, 100, 500)),
        (["--preset", "standard"], (8000, 80000, 8000, 100, 100, 500)),
        (["--preset", "nano"], (80, 800, 80, 5, 5, 5)),
        (["--preset", "tiny"], (800, 8000, 800, 20, 20, 50)),
        (["--preset", "lp"], (8000, 80000, 8, 200, 200, 500)),
        (["--preset", "large"], (55440, 500000, 10000, 200, 200, 3465)),
        (["--cycles", "100", "--preset", "tiny"], (800, 100, 800, 20, 20, 50)),
        (["--preset", "lp", "--max-processes", "64", "--core-size", "4000"], (4000, 80000, 64, 200, 200, 250)),
        (["--min-distance", "8", "--preset=nano", "--pspace-size", "7"], (80, 800, 80, 5, 8, 7)),
        (["--preset", "nano", "--preset", "tiny"], (800, 8000, 800, 20, 20, 50)),
        # Without --min-distance the min distance is the max length, also under a preset.
        (["--max-length", "200"], (8000, 80000, 8000, 200, 200, 500)),
        (["--max-length", "7"], (8000, 80000, 8000, 7, 7, 500)),
        (["--preset", "tiny", "--max-length", "30"], (800, 8000, 800, 30, 30, 50)),
        (["--max-length", "30", "--min-distance", "300"], (8000, 80000, 8000, 30, 300, 500)),
        (["--core-size", "50", "--max-length", "25"], (50, 80000, 8000, 25, 25, 2)),
    ]
    for options, want in parameter_cases:
        played = run([args.battle, "--load-file", "--json"] + options + [warriors[0], warriors[0]])
        if played.returncode != 0:
            check(False, "parameters %r: %r" % (options, played.stderr))
            continue
        got = json.loads(played.stdout)["parameters"]
        got = tuple(got[k] for k in ("core_size", "cycles", "max_processes", "max_length", "min_distance", "pspace_size"))
        check(got == want, "parameters %r: %r, not %r" % (options, got, want))

    # Help, version and usage errors are command cases in tests/commands/trace-battle.
    untraced = run([args.battle, "--load-file", "--cycles", "100000", "--rounds", "1", warriors[0], warriors[0]])
    check(untraced.returncode == 0, "more than 80000 cycles without --out")

    return finish("trace-battle command")


if __name__ == "__main__":
    sys.exit(main())
