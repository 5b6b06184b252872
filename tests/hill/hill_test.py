#!/usr/bin/env python3
"""Command tests of redtrace-hill, each part a CTest test:

    hill_test.py PART --hill build/.../redtrace-hill --battle build/.../trace-battle --warriors examples/source

rules    a hill of size 5 fed the ten example warriors one by one holds the standings, ages and
         leavers that the hill's rules give when computed here from trace-battle --challenger runs
         with the challenges' recorded seeds
kill     kill -9 of run while a challenge plays and while it commits, then a restart: each
         challenge committed once, the same standings as a run never stopped
workers  two runs on one database play each challenge once
schema   an older schema upgraded, a newer one refused; a token kept only as its SHA-256
usage    usage errors and limits (of serve too)
"""
import argparse
import hashlib
import json
import os
import random
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time

from redtrace_test.checks import FAILURES, check


def run(args, check_status=0, env=None):
    p = subprocess.run(args, capture_output=True, text=True, env=env, timeout=600)
    if check_status is not None and p.returncode != check_status:
        raise SystemExit("%r exited %d, not %d:\n%s%s" % (args, p.returncode, check_status, p.stdout, p.stderr))
    return p


class Hill:
    def __init__(self, binary, db):
        self.binary = binary
        self.db = db

    def __call__(self, *args, check_status=0, env=None):
        return run([self.binary, args[0], self.db] + list(args[1:]), check_status, env)

    def json(self, *args):
        return json.loads(self(*args, "--json").stdout)


def warrior_files(folder):
    return sorted(os.path.join(folder, f) for f in os.listdir(folder) if f.endswith(".red"))


# The hill's rules, written again from their description.
def rank(members, points, rounds):
    """members: [(id, age)] in entry order; points[(x, y)]: 3 x wins + ties of x against y."""
    others = len(members) - 1
    rows = []
    for entry, (wid, age) in enumerate(members):
        total = sum(points.get((wid, o), 0) for o, _ in members if o != wid)
        score = total * 100 / (rounds * others) if others > 0 else 0.0
        rows.append((-total, -age, entry, wid, age, score))
    rows.sort()
    return [(wid, age, score) for _, _, _, wid, age, score in rows]


def challenge(members, challenger, points, rounds, size):
    """The hill after a challenge: ranked [(id, age, score)] and the ids that left in order."""
    members = members + [(challenger, 0)]
    left = []
    while len(members) > size:
        lowest = rank(members, points, rounds)[-1][0]
        left.append(lowest)
        members = [m for m in members if m[0] != lowest]
    aged = [(wid, age + 1 if wid != challenger else 0) for wid, age in members]
    return aged, left


def rules_test(args, work):
    rounds, size = 4, 5
    hill = Hill(args.hill, os.path.join(work, "hill.db"))
    hill("create", "main", "--rounds", str(rounds), "--size", str(size))
    hill("player", "ann")
    files = warrior_files(args.warriors)
    check(len(files) == 10, "ten example warriors")
    for path in files:
        hill("submit", "main", "--player", "ann", path)
        out = hill("run", "--once").stdout
        check(out.endswith("done\n"), "run --once plays the challenge of %s: %r" % (path, out))
    history = hill.json("history", "main")["challenges"]
    check([c["status"] for c in history] == ["done"] * 10, "every challenge done")

    by_name = {}
    members = []  # (name, age) in entry order
    points = {}
    for path, c in zip(files, history):
        opponents = [name for name, _ in members]
        check(c["opponents"] == opponents, "challenge %s plays %r, the hill is %r" % (c["name"], c["opponents"], opponents))
        if opponents:
            battle = json.loads(run([args.battle, "--challenger", path, "--seed", str(c["seed"]), "--rounds",
                                     str(rounds), "--json", "--quiet"] + [by_name[o] for o in opponents]).stdout)
            new = battle["warriors"][0]["name"]
            for p in battle["pairings"]:
                other = opponents[p["b"] - 1]
                points[(new, other)] = 3 * p["wins_a"] + p["ties"]
                points[(other, new)] = 3 * p["wins_b"] + p["ties"]
        else:
            new = c["name"]
        check(c["name"] == new, "challenge %d is %s, trace-battle names %s" % (c["id"], c["name"], new))
        by_name[new] = path
        members, left = challenge(members, new, points, rounds, size)
        check(c["left"] == left, "after %s: left %r, the rules say %r" % (new, c["left"], left))
    standings = hill.json("standings", "main")
    check(standings["hill"] == "main", "standings name the hill")
    expected = rank(members, points, rounds)
    got = standings["warriors"]
    check([w["rank"] for w in got] == list(range(1, len(expected) + 1)), "ranks 1 .. n")
    check([(w["name"], w["age"]) for w in got] == [(n, a) for n, a, _ in expected],
          "standings %r, the rules say %r" % ([(w["name"], w["age"]) for w in got], expected))
    for w, (_, _, score) in zip(got, expected):
        check(abs(w["score"] - score) < 1e-9, "%s scores %r, the rules say %r" % (w["name"], w["score"], score))
    check(len(got) == size and all(set(w) >= {"rank", "id", "name", "author", "score", "age"} for w in got),
          "the hill holds %d warriors with every member" % size)


def replace_test(args, work):
    """A player's warrior of the same ;name leaves as the new one enters; an identical one is refused."""
    hill = Hill(args.hill, os.path.join(work, "replace.db"))
    hill("create", "h", "--rounds", "2", "--size", "3")
    hill("player", "ann")
    hill("player", "bob")
    stone = os.path.join(args.warriors, "stone.red")
    with open(stone) as f:
        source = f.read()
    # The same instructions under another file name, from another player: identical in load-file form.
    changed = os.path.join(work, "stone2.red")
    with open(changed, "w") as f:
        f.write(source)
    hill("submit", "h", "--player", "ann", "--wait", stone)
    hill("submit", "h", "--player", "bob", os.path.join(args.warriors, "imp.red"))
    p = hill("submit", "h", "--player", "bob", "--wait", changed, check_status=1)
    check("the same warrior as 'Stone'" in p.stderr, "an identical warrior is refused: %r" % p.stderr)
    # One more instruction before the end: another warrior of the same name, from the same player.
    other = os.path.join(work, "stone3.red")
    lines = source.splitlines()
    end = max(k for k, line in enumerate(lines) if line.strip().lower().startswith("end"))
    with open(other, "w") as f:
        f.write("\n".join(lines[:end] + ["        dat 0, 1"] + lines[end:]) + "\n")
    hill("submit", "h", "--player", "ann", "--wait", other)
    history = hill.json("history", "h")["challenges"]
    last = history[-1]
    check(last["status"] == "done" and last["opponents"] == ["Imp"] and last["left"] == ["Stone"],
          "the new Stone plays all but the old one, which leaves: %r" % last)
    names = [w["name"] for w in hill.json("standings", "h")["warriors"]]
    check(sorted(names) == ["Imp", "Stone"], "one Stone on the hill: %r" % names)
    bad = os.path.join(work, "bad.red")
    with open(bad, "w") as f:
        f.write(";name Bad\n mov 0, \n")
    p = hill("submit", "h", "--player", "ann", "--wait", bad, check_status=1)
    check("bad.red:2:" in p.stderr, "assembly errors are the challenge's result with FILE:LINE: %r" % p.stderr)
    check(hill.json("history", "h")["challenges"][-1]["status"] == "failed", "the failed challenge in the history")


def db_counts(path):
    con = sqlite3.connect(path)
    try:
        return {
            "challenges": con.execute("SELECT count(*) FROM challenges").fetchone()[0],
            "warriors": con.execute("SELECT count(*) FROM warriors").fetchone()[0],
            "per_challenge": con.execute(
                "SELECT count(*) FROM (SELECT challenge_id FROM warriors GROUP BY challenge_id HAVING count(*) > 1)"
            ).fetchone()[0],
            "pairings": con.execute("SELECT count(*) FROM pairings").fetchone()[0],
            "opponents": con.execute("SELECT count(*) FROM challenge_opponents").fetchone()[0],
            "leavers": con.execute("SELECT count(*) FROM leavers").fetchone()[0],
        }
    finally:
        con.close()


def prepared_hill(args, work, name, rounds, names):
    """A database with `names` submitted (not played) to hill h of size 3."""
    hill = Hill(args.hill, os.path.join(work, name))
    hill("create", "h", "--rounds", str(rounds), "--size", "3")
    hill("player", "ann")
    for n in names:
        hill("submit", "h", "--player", "ann", os.path.join(args.warriors, n + ".red"))
    return hill


def wait_for(predicate, seconds, what):
    end = time.time() + seconds
    while time.time() < end:
        if predicate():
            return True
        time.sleep(0.05)
    check(False, "waited %d s for %s" % (seconds, what))
    return False


def statuses(hill):
    return [c["status"] for c in hill.json("history", "h")["challenges"]]


def finished_like(reference, hill, what):
    check(statuses(hill) == ["done"] * len(statuses(hill)), what + ": every challenge done")
    check(hill.json("standings", "h") == reference.json("standings", "h"), what + ": the standings of a run never stopped")
    check(hill.json("history", "h") == reference.json("history", "h"), what + ": the history of a run never stopped")
    counts = db_counts(hill.db)
    check(counts == db_counts(reference.db), what + ": rows %r against %r" % (counts, db_counts(reference.db)))
    check(counts["per_challenge"] == 0 and counts["warriors"] == counts["challenges"],
          what + ": each challenge committed once %r" % counts)


def kill_test(args, work):
    names = ["imp", "dwarf", "stone", "paper", "scanner"]
    base = prepared_hill(args, work, "base.db", 150, names)
    copies = {}
    for label in ("reference", "playing", "committing", "random"):
        path = os.path.join(work, label + ".db")
        base("backup", path)
        copies[label] = Hill(args.hill, path)
    reference = copies["reference"]
    reference("run")

    # While playing: a challenge with opponents plays (150 rounds against each).
    hill = copies["playing"]
    worker = subprocess.Popen([args.hill, "run", hill.db], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    wait_for(lambda: "playing" in statuses(hill)[1:], 60, "a challenge with opponents playing")
    worker.send_signal(signal.SIGKILL)
    worker.communicate()
    check("playing" in statuses(hill)[1:], "killed while a challenge plays: %r" % statuses(hill))
    hill("run")
    finished_like(reference, hill, "killed while playing")

    # While committing: the hook holds the transaction open before COMMIT.
    hill = copies["committing"]
    env = dict(os.environ, REDTRACE_HILL_TEST_PAUSE_BEFORE_COMMIT="60000")
    for k in range(2):
        worker = subprocess.Popen([args.hill, "run", hill.db], stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                                  env=env, text=True)
        line = worker.stderr.readline()
        check(line == "redtrace-hill: committing challenge %d\n" % (k + 1), "the hook says %r" % line)
        worker.send_signal(signal.SIGKILL)
        worker.communicate()
        hill("run", "--once")  # without the hook: the killed challenge again, committed once
        check(statuses(hill)[:k + 1] == ["done"] * (k + 1), "killed while committing challenge %d" % (k + 1))
    hill("run")
    finished_like(reference, hill, "killed while committing")

    # Kills at random moments, then a run to the end.
    hill = copies["random"]
    rng = random.Random(27)
    for _ in range(6):
        worker = subprocess.Popen([args.hill, "run", hill.db], stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        time.sleep(rng.uniform(0.05, 0.6))
        worker.send_signal(signal.SIGKILL)
        worker.communicate()
    hill("run")
    finished_like(reference, hill, "killed at random moments")


def workers_test(args, work):
    hill = Hill(args.hill, os.path.join(work, "two.db"))
    hill("player", "ann")
    hills = ["a", "b", "c"]
    names = ["imp", "dwarf", "stone", "paper"]
    for h in hills:
        hill("create", h, "--rounds", "40", "--size", "3")
    for n in names:
        for h in hills:
            hill("submit", h, "--player", "ann", os.path.join(args.warriors, n + ".red"))
    workers = [subprocess.Popen([args.hill, "run", hill.db, "--threads", "1"], stdout=subprocess.PIPE,
                                stderr=subprocess.PIPE, text=True) for _ in range(2)]
    # An online backup taken while both play is a whole database of the same schema.
    copy = os.path.join(work, "copy.db")
    hill("backup", copy)
    copied = Hill(args.hill, copy)
    check(len(copied.json("history", "a")["challenges"]) == 4, "the backup holds the queue")
    con = sqlite3.connect(copy)
    check(con.execute("PRAGMA integrity_check").fetchone()[0] == "ok", "the backup passes SQLite's check")
    con.close()
    outputs = [w.communicate(timeout=600) for w in workers]
    for w, (out, err) in zip(workers, outputs):
        check(w.returncode == 0 and err == "", "a worker exits 0 quietly: %d %r" % (w.returncode, err))
    played = [line.split()[1] for out, _ in outputs for line in out.splitlines()]
    check(sorted(played, key=int) == [str(k) for k in range(1, 13)], "each challenge played once: %r" % played)
    check(all(out for out, _ in outputs), "both workers played: %r" % [out for out, _ in outputs])
    counts = db_counts(hill.db)
    check(counts["warriors"] == 12 and counts["per_challenge"] == 0, "one warrior per challenge: %r" % counts)
    for h in hills:
        check([c["status"] for c in hill.json("history", h)["challenges"]] == ["done"] * 4, "hill %s played" % h)


def schema_test(args, work):
    path = os.path.join(work, "schema.db")
    hill = Hill(args.hill, path)
    hill("create", "h")
    token = hill("player", "ann").stdout.strip()
    check(len(token) == 64 and all(c in "0123456789abcdef" for c in token), "a token of 32 bytes in hex: %r" % token)
    con = sqlite3.connect(path)
    stored = con.execute("SELECT token_sha256 FROM players").fetchone()[0]
    check(stored == hashlib.sha256(token.encode()).digest(), "the token is stored as its SHA-256")
    check(con.execute("PRAGMA user_version").fetchone()[0] == 3, "schema version 3")
    check(con.execute("PRAGMA journal_mode").fetchone()[0] == "wal", "WAL")
    # Back to version 1: the hills had no rate yet, the warriors no profile.
    con.execute("ALTER TABLE hills DROP COLUMN challenges_per_hour")
    con.execute("ALTER TABLE warriors DROP COLUMN profile")
    con.execute("PRAGMA user_version = 1")
    con.commit()
    con.close()
    with open(path, "rb") as f:
        check(token.encode() not in f.read(), "the token's text is not in the database")
    hill("standings", "h")
    con = sqlite3.connect(path)
    check(con.execute("PRAGMA user_version").fetchone()[0] == 3, "version 1 upgraded to 3")
    columns = [row[1] for row in con.execute("PRAGMA table_info(hills)")]
    check("challenges_per_hour" in columns, "the upgrade adds the hill's rate")
    columns = [row[1] for row in con.execute("PRAGMA table_info(warriors)")]
    check("profile" in columns, "the upgrade adds the warriors' profiles")
    con.execute("PRAGMA user_version = 4")
    con.commit()
    con.close()
    p = hill("standings", "h", check_status=1)
    check(p.stderr == "redtrace-hill: %s: the database's schema is version 4; this program knows versions up to 3\n"
          % path, "a newer schema refused: %r" % p.stderr)


USAGE_CASES = [
    # (arguments after the program, exit status, text in standard error)
    ([], 2, "an action is needed"),
    (["dance", "DB"], 2, "unknown action 'dance'"),
    (["create", "DB"], 2, "create takes DB HILL"),
    (["create", "DB", "h", "--size", "0"], 2, "--size: '0' is not a number from 1 to 1000"),
    (["create", "DB", "h", "--size", "1001"], 2, "--size: '1001' is not a number from 1 to 1000"),
    (["create", "DB", "h", "--rounds", "0"], 2, "--rounds: '0' is not a number from 1 to 100000"),
    (["create", "DB", "h", "--preset", "huge"], 2, "unknown preset 'huge'"),
    (["create", "DB", "h", "--max-length", "9000"], 2, "max length"),
    (["standings", "DB", "h", "--once"], 2, "option '--once' does not go with standings"),
    (["submit", "DB", "h", "W.red"], 2, "submit needs --player NAME"),
    (["run", "DB", "extra"], 2, "run takes DB"),
    (["run", "DB", "--shards", "2"], 2, "--shards goes with --slurm"),
    (["run", "DB", "--slurm", "--shards", "0"], 2, "--shards: '0' is not a number from 1 to 10000"),
    (["history", "DB", "main", "--slurm"], 2, "option '--slurm' does not go with history"),
    (["create", "DB", "h", "--challenges-per-hour", "-1"], 2, "--challenges-per-hour: '-1' is not a number"),
    (["serve", "DB", "--listen", "8080"], 2, "option '--listen' takes ADDRESS:PORT, not '8080'"),
    (["serve", "DB", "--listen", "127.0.0.1:65536"], 2, "option '--listen' takes ADDRESS:PORT"),
    (["serve", "DB", "--listen", ":80"], 2, "option '--listen' takes ADDRESS:PORT"),
    (["serve", "DB", "--listen", "127.0.0.1:8x"], 2, "option '--listen' takes ADDRESS:PORT"),
    (["serve", "DB", "--workers", "65"], 2, "--workers: '65' is not a number from 0 to 64"),
    (["serve", "DB", "--queue-limit", "0"], 2, "--queue-limit: '0' is not a number from 1 to 1000000"),
    (["serve", "DB", "--json"], 2, "option '--json' does not go with serve"),
    (["run", "DB", "--listen", "127.0.0.1:1"], 2, "option '--listen' does not go with run"),
    (["serve", "DB", "--listen", "192.0.2.1:1"], 1, "cannot listen on 192.0.2.1:1"),
    (["serve", "NOTDB"], 1, "file is not a database"),
    (["create", "DB", "main"], 1, "a hill called 'main' exists already"),
    (["player", "DB", "ann"], 1, "a player called 'ann' exists already"),
    (["standings", "DB", "nohill"], 1, "unknown hill 'nohill'"),
    (["submit", "DB", "nohill", "--player", "ann", "SMALL"], 1, "unknown hill 'nohill'"),
    (["submit", "DB", "main", "--player", "nobody", "SMALL"], 1, "unknown player 'nobody'"),
    (["submit", "DB", "main", "--player", "ann", "BIG"], 1, "big.red: the source is larger than 65536 bytes (64 KiB)"),
    (["submit", "DB", "main", "--player", "ann", "MISSING"], 1, "can't open file"),
    (["standings", "NOTDB", "main"], 1, "file is not a database"),
]


def usage_test(args, work):
    db = os.path.join(work, "usage.db")
    hill = Hill(args.hill, db)
    hill("create", "main", "--preset", "tiny")
    hill("player", "ann")
    files = {"DB": db, "SMALL": os.path.join(args.warriors, "imp.red"), "BIG": os.path.join(work, "big.red"),
             "MISSING": os.path.join(work, "missing.red"), "NOTDB": os.path.join(work, "not.db")}
    with open(files["BIG"], "w") as f:
        f.write(";name Big\n" + ";" * (65537 - 11) + "\n")
    with open(files["NOTDB"], "w") as f:
        f.write("not a database, plain text that is long enough to be read as a header " * 20)
    check(os.path.getsize(files["BIG"]) == 65537, "the large source is 64 KiB and one byte")
    for words, status, text in USAGE_CASES:
        line = [files.get(w, w) for w in words]
        p = run([args.hill] + line, check_status=None)
        check(p.returncode == status and text in p.stderr and p.stdout == "",
              "%r: exit %d, stderr %r" % (words, p.returncode, p.stderr))
    check(hill.json("history", "main") == {"challenges": []}, "nothing queued by the refused submissions")
    for words, first in ((["--help"], "usage: redtrace-hill ACTION DB"), (["--version"], "redtrace-hill ")):
        p = run([args.hill] + words)
        check(p.stdout.startswith(first) and p.stderr == "", "%r prints %r" % (words, p.stdout[:40]))
    edge = os.path.join(work, "edge.red")
    with open(edge, "w") as f:
        f.write(";name Edge\n" + ";" * (65536 - 12) + "\n")
    check(os.path.getsize(edge) == 65536, "the edge source is 64 KiB")
    check(hill("submit", "main", "--player", "ann", edge).stdout == "challenge 1 queued\n", "64 KiB exactly is taken")


PARTS = {"rules": [rules_test, replace_test], "kill": [kill_test], "workers": [workers_test],
         "schema": [schema_test], "usage": [usage_test]}


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("part", choices=sorted(PARTS))
    parser.add_argument("--hill", required=True)
    parser.add_argument("--battle", required=True)
    parser.add_argument("--warriors", required=True)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as work:
        for test in PARTS[args.part]:
            test(args, work)
    if FAILURES:
        print("%d checks failed" % len(FAILURES), file=sys.stderr)
        return 1
    print("%s: passed" % args.part)
    return 0


if __name__ == "__main__":
    sys.exit(main())
