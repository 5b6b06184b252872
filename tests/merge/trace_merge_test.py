#!/usr/bin/env python3
"""Shards of trace-battle runs put together by trace-merge against the whole run on one machine:
the same bytes in every file (traces, battle.json, rounds log) for any number of shards, round
robin and benchmark, any --threads; untraced shards' JSON and rounds logs add up to the whole
run's; trace-report and trace-stats see the same run; every refusal of trace-merge leaves OUT as
it was.

    trace_merge_test.py --battle .../trace-battle --merge .../trace-merge --report .../trace-report \
        --stats .../trace-stats --sources examples/source
"""
import argparse
import json
import os
import shutil
import tempfile

from redtrace_test import check, finish, run, tree

OPTIONS = ["--quiet", "--rounds", "3", "--cycles", "6000", "--seed", "11"]


def play_whole(args, cwd, warriors, extra=()):
    os.makedirs(cwd, exist_ok=True)
    result = run([args.battle] + OPTIONS + list(extra) + ["--out", "out", "--rounds-log", "out/rounds.csv"] + warriors,
                 cwd=cwd)
    check(result.returncode == 0, "whole run: %r" % result.stderr[-300:])
    return result


def play_shards(args, cwd, warriors, count, extra=(), threads=None):
    """Shard k into cwd/s<k>, with --threads varying from shard to shard."""
    os.makedirs(cwd, exist_ok=True)
    folders = []
    for k in range(count):
        folder = "s%d" % k
        chosen = threads if threads is not None else 1 + k % 3
        result = run([args.battle] + OPTIONS + list(extra) + ["--threads", str(chosen), "--shard", "%d/%d" % (k, count),
                      "--out", folder] + warriors, cwd=cwd)
        check(result.returncode == 0, "shard %d/%d: %r" % (k, count, result.stderr[-300:]))
        folders.append(folder)
    return folders


def merge(args, cwd, folders, out="out", extra=()):
    """The shards' folders keep their rounds logs: OUT gets the whole run's without --rounds-log."""
    return run([args.merge] + list(extra) + [out] + folders, cwd=cwd)


def equal_runs(args, tmp, sources):
    """Every file of the merged folder is the whole run's, byte for byte."""
    rr = [os.path.join(sources, n + ".red") for n in ["imp", "dwarf", "paper", "scanner", "stone"]]
    bench = [os.path.join(sources, n + ".red") for n in ["gate", "vampire", "clear", "spiral"]]
    cases = [
        ("round robin", rr, [], 10),
        ("benchmark", bench, ["--challenger", os.path.join(sources, "switcher.red"),
                              "--challenger", os.path.join(sources, "imp.red")], 8),
    ]
    for name, warriors, extra, pairings in cases:
        whole = os.path.join(tmp, name, "whole")
        play_whole(args, whole, warriors, extra)
        expected = tree(os.path.join(whole, "out"))
        check(len(expected) == len(warriors) + len(extra) // 2 + 2, "%s: whole run files %r" % (name, sorted(expected)))
        for count in (1, 2, 3, pairings + 3):
            what = "%s, %d shards" % (name, count)
            cwd = os.path.join(tmp, name, "m%d" % count)
            folders = play_shards(args, cwd, warriors, count, extra)
            names = {f: sorted(os.listdir(os.path.join(cwd, f))) for f in folders}
            check(all(n == names[folders[0]] for n in names.values()), "%s: shard folders differ: %r" % (what, names))
            merged = merge(args, cwd, list(reversed(folders)))
            check(merged.returncode == 0 and merged.stderr == b"", "%s: trace-merge %r" % (what, merged.stderr))
            got = tree(os.path.join(cwd, "out"))
            check(got.keys() == expected.keys(), "%s: files %r" % (what, sorted(got)))
            for file in sorted(expected):
                check(got.get(file) == expected[file], "%s: %s differs" % (what, file))
    return os.path.join(tmp, "round robin", "whole", "out"), os.path.join(tmp, "round robin", "m3", "out")


def older_shards(args, whole):
    """Shard folders whose records name no rounds log (written before folders kept it) still merge:
    with --rounds-log FILE their SHARD_DIR/rounds.csv make FILE, and OUT names no log."""
    cwd = os.path.dirname(os.path.dirname(whole))
    for folder in ("m2/s0", "m2/s1"):
        shutil.copytree(os.path.join(cwd, folder), os.path.join(cwd, "old", folder))
        path = os.path.join(cwd, "old", folder, "battle.json")
        with open(path) as f:
            record = json.load(f)
        del record["rounds_log"]
        with open(path, "w") as f:
            json.dump(record, f, separators=(",", ":"))
    merged = merge(args, os.path.join(cwd, "old"), ["m2/s0", "m2/s1"], extra=["--rounds-log", "whole.csv"])
    check(merged.returncode == 0 and merged.stderr == b"", "older shards: %r" % merged.stderr)
    with open(os.path.join(cwd, "old", "whole.csv"), "rb") as f, open(os.path.join(whole, "rounds.csv"), "rb") as g:
        check(f.read() == g.read(), "older shards: the merged log differs from the whole run's")
    with open(os.path.join(cwd, "old", "out", "battle.json")) as f:
        check("rounds_log" not in json.load(f), "older shards: the merged record names a log")
    check("rounds.csv" not in os.listdir(os.path.join(cwd, "old", "out")), "older shards: OUT has a log")


def untraced(args, tmp, sources):
    """Without --out, the shards' JSON and rounds logs add up to the whole run's."""
    warriors = [os.path.join(sources, n + ".red") for n in ["imp", "dwarf", "paper", "scanner"]]
    whole = run([args.battle] + OPTIONS + ["--json", "--rounds-log", os.path.join(tmp, "whole.csv")] + warriors)
    check(whole.returncode == 0, "untraced whole run")
    expected = json.loads(whole.stdout)
    with open(os.path.join(tmp, "whole.csv")) as f:
        expected_lines = f.read().splitlines()
    for count in (2, 4, 9):
        shards = []
        lines = []
        for k in range(count):
            log = os.path.join(tmp, "u%d-%d.csv" % (count, k))
            result = run([args.battle] + OPTIONS + ["--threads", str(1 + k % 2), "--json", "--shard",
                                                    "%d/%d" % (k, count), "--rounds-log", log] + warriors)
            check(result.returncode == 0, "untraced shard %d/%d" % (k, count))
            shards.append(json.loads(result.stdout))
            with open(log) as f:
                lines += f.read().splitlines()[1:]
        totals = [{key: sum(s["warriors"][w][key] for s in shards) for key in ("wins", "losses", "ties", "score")}
                  for w in range(len(warriors))]
        check(totals == [{key: w[key] for key in ("wins", "losses", "ties", "score")} for w in expected["warriors"]],
              "untraced %d shards: totals %r" % (count, totals))
        pairings = [shards[p % count]["pairings"][p // count] for p in range(len(expected["pairings"]))]
        check(pairings == expected["pairings"], "untraced %d shards: pairings" % count)
        check(sum(s["executed"] for s in shards) == expected["executed"], "untraced %d shards: executed" % count)
        check(all(s["parameters"] == expected["parameters"] for s in shards), "untraced %d shards: parameters" % count)
        lines.sort(key=lambda line: int(line.split(",")[0]))  # stable: rounds stay in order
        check(["pairing,round,a,b,position,first,winner,executed_a,executed_b"] + lines == expected_lines,
              "untraced %d shards: rounds logs" % count)
        table = run([args.battle] + OPTIONS + ["--shard", "1/%d" % count] + warriors)
        listed = table.stdout.decode().split("pairing (wins")[1].splitlines()[1:]
        check(len(listed) == len(pairings[1::count]), "untraced %d shards: table lists %r" % (count, listed))


def readers_agree(args, whole, merged):
    """trace-report and trace-stats read the merged traces as the whole run's."""
    for command in ([args.report], [args.stats], [args.stats, "--json"]):
        outputs = []
        for folder in (whole, merged):
            names = sorted(n for n in os.listdir(folder) if n.endswith(".trc"))
            result = run(command + names, cwd=folder)
            outputs.append((result.returncode, result.stdout))
        check(outputs[0] == outputs[1] and outputs[0][0] == 0 and outputs[0][1], "%s differs" % command[-1])


def refusals(args, tmp, sources):
    """Each refusal names what is wrong, exits 1 and leaves OUT as it was."""
    warriors = [os.path.join(sources, n + ".red") for n in ["imp", "dwarf", "paper", "scanner"]]
    base = os.path.join(tmp, "refusals")
    good = play_shards(args, base, warriors, 3, threads=2)
    two = play_shards(args, os.path.join(base, "two"), warriors, 2, threads=2)
    seeded = play_shards(args, os.path.join(base, "seeded"), warriors, 3, extra=["--seed", "12"], threads=2)
    other = warriors[:3] + [os.path.join(sources, "stone.red")]
    rewarriored = play_shards(args, os.path.join(base, "other"), other, 3, threads=2)

    def damaged(name, change):
        folder = os.path.join(base, name)
        shutil.copytree(os.path.join(base, "s1"), folder)
        change(folder)
        return name

    def truncate(folder):
        path = os.path.join(folder, "2-paper.trc")
        os.truncate(path, os.path.getsize(path) - 5)

    def drop_log_line(folder):
        path = os.path.join(folder, "rounds.csv")
        with open(path) as f:
            lines = f.readlines()
        with open(path, "w") as f:
            f.writelines(lines[:-1])

    def repeat_log_line(folder):
        path = os.path.join(folder, "rounds.csv")
        with open(path) as f:
            lines = f.readlines()
        with open(path, "w") as f:
            f.writelines(lines + lines[-1:])

    def zero_padded_pairing(folder):
        path = os.path.join(folder, "rounds.csv")
        with open(path) as f:
            lines = f.readlines()
        with open(path, "w") as f:
            f.writelines(lines[:-1] + ["0" + lines[-1]])

    def log_lines(name):
        with open(os.path.join(base, name, "rounds.csv")) as f:
            return len(f.readlines())

    def swap_pairings(folder):
        path = os.path.join(folder, "battle.json")
        with open(path) as f:
            record = json.load(f)
        record["pairings"][0], record["pairings"][1] = record["pairings"][1], record["pairings"][0]
        with open(path, "w") as f:
            json.dump(record, f)

    def forget_log(folder):
        path = os.path.join(folder, "battle.json")
        with open(path) as f:
            record = json.load(f)
        del record["rounds_log"]
        with open(path, "w") as f:
            json.dump(record, f)

    def remove_log(folder):
        os.remove(os.path.join(folder, "rounds.csv"))

    def link_log(folder):
        os.rename(os.path.join(folder, "rounds.csv"), os.path.join(folder, "elsewhere.csv"))
        os.symlink("elsewhere.csv", os.path.join(folder, "rounds.csv"))

    truncated = damaged("truncated", truncate)
    unlogged = damaged("unlogged", forget_log)
    log_gone = damaged("log-gone", remove_log)
    log_linked = damaged("log-linked", link_log)
    swapped = damaged("swapped", swap_pairings)
    short_log = damaged("short-log", drop_log_line)
    long_log = damaged("long-log", repeat_log_line)
    padded_log = damaged("padded-log", zero_padded_pairing)
    cases = [
        ("a shard missing", ["s0", "s2"], "shard 1/3 is missing"),
        ("a shard given twice", ["s0", "s1", "s1", "s2"], "s1: shard 1/3 is given twice (also s1)"),
        ("another seed", ["s0", "seeded/s1", "s2"], "seeded/s1: another run (seed 12, not 11) than s0"),
        ("another warrior", ["s0", "s1", "other/s2"], "other/s2: another run (warrior 3 is another file"),
        ("another number of shards", ["s0", "s1", "two/s1"], "two/s1: a shard of 2, not of 3 like s0"),
        ("a truncated trace", ["s0", truncated, "s2"], truncated + "/2-paper.trc: offset"),
        ("a rounds log short of a line", ["s0", short_log, "s2"], short_log + "/rounds.csv:"),
        ("a rounds log with a line too many", ["s0", long_log, "s2"],
         long_log + "/rounds.csv:%d: more lines than the pairings of shard 1" % (log_lines(long_log))),
        ("a shard whose record names no rounds log", ["s0", unlogged, "s2"],
         unlogged + ": it keeps no rounds log and s0 does"),
        ("a rounds log missing", ["s0", log_gone, "s2"], log_gone + "/rounds.csv: no such rounds log (named by"),
        ("a rounds log that is a link", ["s0", log_linked, "s2"],
         log_linked + "/rounds.csv: a symbolic link, not a rounds log in the run's folder"),
        ("a rounds log line whose pairing has a leading zero", ["s0", padded_log, "s2"],
         padded_log + "/rounds.csv:%d: expected round" % log_lines(padded_log)),
        ("pairings out of play order", ["s0", swapped, "s2"], swapped + ": its pairing 0 (1 against 3) is not pairing 1"),
        ("a folder without a record", ["s0", "s1", "s2", "nothing"], "nothing/battle.json"),
    ]
    os.makedirs(os.path.join(base, "nothing"))
    # OUT holds a previous merge of the same run: a refusal keeps it whole.
    first = merge(args, base, good)
    check(first.returncode == 0, "refusals: the first merge %r" % first.stderr)
    before = tree(os.path.join(base, "out"))
    for what, folders, message in cases:
        result = merge(args, base, folders)
        err = result.stderr.decode()
        check(result.returncode == 1, "%s: exit %d" % (what, result.returncode))
        check(err.startswith("trace-merge: ") and message in err and err.count("\n") == 1, "%s: %r" % (what, err))
        check(tree(os.path.join(base, "out")) == before, "%s: OUT changed" % what)
    check(sorted(os.listdir(base + "/out")) == sorted(before), "refusals: files left in OUT")
    usage = run([args.merge, "out"])
    check(usage.returncode == 2 and b"missing SHARD_DIR" in usage.stderr, "usage: %r" % usage.stderr)


def main():
    parser = argparse.ArgumentParser()
    for name in ("battle", "merge", "report", "stats", "sources"):
        parser.add_argument("--" + name, required=True)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as tmp:
        whole, merged = equal_runs(args, tmp, args.sources)
        readers_agree(args, whole, merged)
        older_shards(args, whole)
        untraced(args, tmp, args.sources)
        refusals(args, tmp, args.sources)
    return finish("trace-merge")


if __name__ == "__main__":
    raise SystemExit(main())
