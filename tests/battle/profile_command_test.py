#!/usr/bin/env python3
"""Where warriors spend their cycles, through the commands: battle.json's listings and profiles
against warrior-asm and against the traces, an imp and a looping warrior by hand, --profile.

    profile_command_test.py --battle trace-battle --asm warrior-asm --stats trace-stats --warriors examples/warriors
"""
import argparse
import json
import os
import sys
import tempfile

from redtrace_test import check, finish, run


OWN = {
    "imp.red": ";redcode-94\n;name Imp\n;assert 1\n        MOV.I $0, $1   ; the imp\nEND\n",
    "loop.red": ";redcode-94\n;name Loop\n;assert 1\ntop     ADD.AB #3, $2\n        JMP.A top\n        DAT.F #0, #0\nEND\n",
    "sitter.red": ";redcode-94\n;name Sitter\n;assert 1\n        JMP.A $0\nEND\n",
}


def listing_of_asm(args, path):
    """The instruction lines warrior-asm writes for a warrior."""
    result = run([args.asm, path])
    check(result.returncode == 0, "warrior-asm %s: %r" % (path, result.stderr))
    lines = result.stdout.decode().splitlines()
    return [line for line in lines if line and not line.startswith(";") and line.split()[0] not in ("ORG", "PIN", "END")]


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--battle", required=True)
    parser.add_argument("--asm", required=True)
    parser.add_argument("--stats", required=True)
    parser.add_argument("--warriors", required=True)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as base:
        own = []
        for name, text in OWN.items():
            path = os.path.join(base, name)
            with open(path, "w") as f:
                f.write(text)
            own.append(path)
        examples = sorted(os.path.join(args.warriors, n) for n in os.listdir(args.warriors) if n.endswith(".red"))
        warriors = own + examples
        folder = os.path.join(base, "run")
        rounds = 4
        # Rounds shorter than a lap of the core: an imp passes its first cell once.
        common = ["--quiet", "--rounds", str(rounds), "--seed", "7", "--cycles", "7000"]
        result = run([args.battle] + common + ["--out", folder, "--threads", "2"] + warriors)
        check(result.returncode == 0, "trace-battle --out: %r" % result.stderr)
        with open(os.path.join(folder, "battle.json")) as f:
            record = json.load(f)

        # Each warrior's own + overwritten + elsewhere is what its trace holds, counted by trace-stats
        # from the trace.
        stats = json.loads(run([args.stats, "--json", folder]).stdout)
        executed = {f["warrior_index"]: f["instruction_count"] for f in stats["files"]}
        total = 0
        for k, w in enumerate(record["warriors"]):
            profile = w["profile"]
            spent = sum(profile["own"]) + profile["overwritten"] + profile["elsewhere"]
            check(spent == executed[k],
                  "%s: own + overwritten + elsewhere %d, its trace %d" % (w["name"], spent, executed[k]))
            check(len(profile["own"]) == len(w["listing"]), w["name"] + ": one count per instruction")
            total += spent
            # The listing is warrior-asm's, with the source lines of a source warrior.
            check([line["text"] for line in w["listing"]] == listing_of_asm(args, warriors[k]),
                  w["name"] + ": the listing differs from warrior-asm's")
            with open(warriors[k], encoding="utf-8", errors="replace") as f:
                source = f.read().split("\n")
            for line in w["listing"]:
                check(source[line["line"] - 1] == line["source"], "%s: source line %d" % (w["name"], line["line"]))
        check(total == record["executed"],
              "own + overwritten + elsewhere over all warriors %d, executed %d" % (total, record["executed"]))

        # The imp executes its own cell once in each of its rounds, whoever it meets.
        pairings = len(warriors) - 1
        imp = record["warriors"][0]
        check(imp["profile"]["own"] == [rounds * pairings], "imp own %r" % imp["profile"]["own"])
        check(imp["profile"]["elsewhere"] == executed[0] - rounds * pairings, "imp elsewhere")

        # By hand: the imp and the loop against a warrior that never writes (a benchmark: they
        # do not meet each other). The loop never leaves its code nor runs its DAT.
        folder = os.path.join(base, "by_hand")
        result = run([args.battle] + common + ["--out", folder, "--challenger", own[0], "--challenger", own[1],
                                               own[2]])
        check(result.returncode == 0, "trace-battle by hand: %r" % result.stderr)
        with open(os.path.join(folder, "battle.json")) as f:
            imp, loop, _ = json.load(f)["warriors"]
        check(imp["profile"] == {"own": [rounds], "elsewhere": rounds * 6999, "overwritten": 0},
              "imp profile %r" % imp["profile"])
        # 7000 turns a round: ADD 3500 times, JMP 3500 times.
        check(loop["profile"] == {"own": [rounds * 3500, rounds * 3500, 0], "elsewhere": 0, "overwritten": 0},
              "loop profile %r" % loop["profile"])
        check(loop["listing"][1] == {"text": "JMP.A $-1, #0", "line": 5, "source": "        JMP.A top"},
              "loop listing %r" % loop["listing"][1])
        check(loop["start"] == 0, "loop start")

        # --json --profile prints the same listings and profiles; --json alone neither.
        plain = json.loads(run([args.battle] + common + ["--json"] + warriors).stdout)
        profiled = json.loads(run([args.battle] + common + ["--json", "--profile"] + warriors).stdout)
        check(all("profile" not in w and "listing" not in w for w in plain["warriors"]), "--json without --profile")
        for w, r in zip(profiled["warriors"], record["warriors"]):
            check(w.get("profile") == r["profile"] and w.get("listing") == r["listing"],
                  w["name"] + ": --profile differs from battle.json")
    return finish("profile")


if __name__ == "__main__":
    sys.exit(main())
