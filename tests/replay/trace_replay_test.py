#!/usr/bin/env python3
"""trace-replay against trace-battle: for seeded runs of warriors of our own, every round that
trace-replay --json plays again has the winner and executed counts of that round's line in the
rounds log, and its steps' opcodes are the codes of the round's trace records, for both warriors.
A run's folder (DIR) gives the same steps as its warriors and options, from the record's own
load-file texts: no warrior file is read. --loss-of finds the rounds a warrior lost in the
folder's rounds log.

    trace_replay_test.py --battle build/.../trace-battle --replay build/.../trace-replay
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile

from redtrace_test import check, finish, read_rounds_log_file, read_trace_records

OPCODES = ["DAT", "SPL", "MOV", "DJN", "ADD", "JMZ", "SUB", "SEQ", "SNE", "SLT", "JMN", "JMP", "NOP", "MUL",
           "MOD", "DIV", "LDP", "STP"]
MODIFIERS = ["F", "A", "B", "AB", "BA", "X", "I"]

WARRIORS = {
    "stone": """;name Stone
;author tests
step    equ 7
bomb    dat #0, #0
start   add #step, bomb
        mov bomb, @bomb
        jmp start
        end start
""",
    "runner": """;name Runner
        mov 0, 2
        end
""",
    "sprayer": """;name Sprayer
start   spl copy
        jmp start
copy    mov.i <10, {20
        djn copy, #30
        end start
""",
    "looker": """;name Looker
scan    add.f step, look
look    sne.i 30, 40
        jmp scan
        mov.i bomb, @look
        mov.i bomb, *look
        jmp scan
step    dat 11, 11
bomb    dat 0, 0
        end scan
""",
    "memory": """;name Memory
        ldp.ab #0, result
        ldp.ab #3, count
        add.ab #1, count
        stp.ab count, #3
        sne.ab #1, result
        jmp wins
        spl 0
wins    mov.i 0, 1
result  dat 0, 0
count   dat 0, 0
        end
""",
}


def read_trace_codes(path):
    """A trace file as (warrior index, [(peer, codes)])."""
    index, records = read_trace_records(path)
    return index, [(peer, codes) for peer, _, codes in records]


def exec_code(instruction):
    opcode, modifier = instruction.split(" ")[0].split(".")
    return OPCODES.index(opcode) * 8 + MODIFIERS.index(modifier)


def replay(args, options, pairing, round_, extra=()):
    run = subprocess.run([args.replay, "--json", "--pairing", "%d,%d" % pairing, "--round", str(round_)] +
                         list(extra) + options, capture_output=True, check=False)
    if run.returncode != 0:
        check(False, "trace-replay %r %r: %d %r" % (pairing, round_, run.returncode, run.stderr[-300:]))
        return None
    lines = [json.loads(line) for line in run.stdout.decode("utf-8").splitlines()]
    return lines


def compare_run(args, tmp, label, options, warriors, rounds):
    folder = os.path.join(tmp, label)
    log = os.path.join(tmp, label + ".csv")
    subprocess.run([args.battle, "--quiet", "--threads", "2", "--out", folder, "--rounds-log", log] + options +
                   warriors, check=True, capture_output=True)
    _, rows = read_rounds_log_file(log)
    with open(log, "rb") as f, open(os.path.join(folder, "rounds.csv"), "rb") as g:
        check(f.read() == g.read(), "%s: the folder's rounds.csv is not the --rounds-log file" % label)
    records = {}
    for name in os.listdir(folder):
        if name.endswith(".trc"):
            index, found = read_trace_codes(os.path.join(folder, name))
            records[index] = found
    taken = {k: 0 for k in records}
    compared = 0
    for row in rows:
        _, round_, a, b, _, _, winner, ex_a, ex_b = row
        codes = {}
        for me, other in ((a, b), (b, a)):
            peer, got = records[me][taken[me]]
            taken[me] += 1
            check(peer == other, "%s: records of %d out of order" % (label, me))
            codes[me] = got
        steps = replay(args, options + warriors, (a, b), round_)
        if steps is None:
            continue
        end = steps[-1]
        what = "%s pairing %d,%d round %d" % (label, a, b, round_)
        check(end.get("end") is True and end["winner"] == winner and end["executed"] == [ex_a, ex_b],
              what + ": end %r, log %r" % (end, row))
        for k in (a, b):
            mine = bytes(exec_code(s["instruction"]) for s in steps[:-1] if s["warrior"] == k)
            check(mine == codes[k], what + ": codes of warrior %d differ from its trace record" % k)
        check(len(steps) - 1 == ex_a + ex_b, what + ": %d steps for %d executed" % (len(steps) - 1, ex_a + ex_b))
        compared += 1
    check(compared == len(rows) and compared >= rounds, "%s: %d rounds compared" % (label, compared))
    return folder


def run_folder(args, folder, options, warriors, tmp):
    """The run's folder gives the steps its warriors and options give, from the record alone: run
    from another folder, with the warrior files changed or gone and the record's paths naming what
    must never be read. A record without the warriors' load-file texts is refused, naming the member."""
    by_options = replay(args, options + warriors, (0, 2), 1)
    by_folder = replay(args, [folder], (0, 2), 1)
    check(by_options is not None and by_options == by_folder, "DIR and WARRIOR... give other steps")
    with open(warriors[2], "a") as f:
        f.write("this line is no Redcode\n")
    os.remove(warriors[0])
    elsewhere = os.path.join(tmp, "elsewhere")
    os.makedirs(elsewhere)
    # A FIFO nobody writes: a replay that opened it would wait until the time-out.
    os.mkfifo(os.path.join(elsewhere, "fifo.red"))
    record_path = os.path.join(folder, "battle.json")
    with open(record_path) as f:
        record = json.load(f)
    for w, path in zip(record["warriors"], ["fifo.red", "/dev/zero", "-", "/etc/passwd", "missing.red"]):
        w["file"] = path
    with open(record_path, "w") as f:
        json.dump(record, f)
    run = subprocess.run([args.replay, "--json", "--pairing", "0,2", "--round", "1", os.path.abspath(folder)],
                         cwd=elsewhere, stdin=subprocess.DEVNULL, capture_output=True, check=False, timeout=60)
    steps = [json.loads(line) for line in run.stdout.decode("utf-8").splitlines()] if run.returncode == 0 else None
    check(steps == by_folder, "from elsewhere, without the warrior files: %d %r" % (run.returncode, run.stderr))
    for w in record["warriors"]:
        del w["load_file_text"]
    with open(record_path, "w") as f:
        json.dump(record, f)
    run = subprocess.run([args.replay, "--pairing", "0,2", folder], capture_output=True, check=False, timeout=60)
    expected = ("trace-replay: %s/battle.json: warriors[0].load_file_text: missing: the record is older than replays "
                "from the record alone; run the battle again, or replay with the warrior files and the run's options "
                "instead of %s\n" % (folder, folder)).encode()
    check(run.returncode == 1 and run.stderr == expected and run.stdout == b"",
          "a record without load-file texts: %d %r" % (run.returncode, run.stderr))


def loss_of(args, folder, names):
    """--loss-of W --nth K replays the K-th round W lost in the folder's rounds.csv, W an index or a
    name; a loss that is not there, a W that is no warrior and a record without a log are refused."""
    _, rows = read_rounds_log_file(os.path.join(folder, "rounds.csv"))
    losses = {w: [] for w in range(len(names))}
    for row in rows:
        _, _, a, b, _, _, winner, _, _ = row
        if winner is not None and winner != "":
            losses[b if winner == a else a].append(row)
    checked = 0
    for w, lost in losses.items():
        for k, row in enumerate(lost):
            given = names[w] if k % 2 else str(w)
            run = subprocess.run([args.replay, "--json", folder, "--loss-of", given] +
                                 (["--nth", str(k)] if k else []), capture_output=True, check=False)
            end = json.loads(run.stdout.decode().splitlines()[-1]) if run.returncode == 0 else {}
            check(end.get("winner") == row[6] and end.get("executed") == [row[7], row[8]],
                  "--loss-of %s --nth %d: %d %r, log %r" % (given, k, run.returncode, end, row))
            checked += 1
    check(checked >= 5, "--loss-of: only %d losses replayed" % checked)
    most = max(losses, key=lambda w: len(losses[w]))
    refused = [
        (["--loss-of", str(most), "--nth", str(len(losses[most]))], 2,
         "lost %d rounds, numbered 0 .. %d" % (len(losses[most]), len(losses[most]) - 1)),
        (["--loss-of", str(len(names))], 2, "warrior %d is not in 0 .. %d" % (len(names), len(names) - 1)),
        (["--loss-of", "Nobody"], 2, "no warrior of the run is named 'Nobody'"),
        (["--loss-of", "0", "--round", "1"], 2, "give no --pairing or --round with it"),
        (["--nth", "1"], 2, "--nth needs --loss-of"),
    ]
    for extra, status, message in refused:
        run = subprocess.run([args.replay, folder] + extra, capture_output=True, check=False)
        check(run.returncode == status and message.encode() in run.stderr, "%r: %d %r" % (extra, run.returncode,
                                                                                          run.stderr[:300]))
    # A record written before run folders kept their rounds log names none.
    path = os.path.join(folder, "battle.json")
    with open(path) as f:
        record = json.load(f)
    del record["rounds_log"]
    with open(path, "w") as f:
        json.dump(record, f)
    run = subprocess.run([args.replay, folder, "--loss-of", "0"], capture_output=True, check=False)
    check(run.returncode == 1 and b"names no rounds log" in run.stderr, "no rounds log: %r" % run.stderr)
    plain = subprocess.run([args.replay, "--pairing", "0,1", folder], capture_output=True, check=False)
    check(plain.returncode == 0, "a record without a rounds log replays: %r" % plain.stderr)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--battle", required=True)
    parser.add_argument("--replay", required=True)
    parser.add_argument("--no-folder", action="store_true", help="leave out the DIR form")
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as tmp:
        paths = []
        for name, text in WARRIORS.items():
            path = os.path.join(tmp, name + ".red")
            with open(path, "w") as f:
                f.write(text)
            paths.append(path)
        for seed in (1, 2, 3):
            options = ["--rounds", "3", "--cycles", "3000", "--seed", str(seed)]
            compare_run(args, tmp, "seed%d" % seed, options, paths, 30)
        # A benchmark: challengers first, their own pairing numbers.
        options = ["--rounds", "2", "--cycles", "2000", "--seed", "9", "--challenger", paths[4],
                   "--challenger", paths[2]]
        compare_run(args, tmp, "benchmark", options, paths[:2] + paths[3:4], 12)
        if not args.no_folder:
            options = ["--rounds", "2", "--cycles", "2000", "--seed", "4"]
            folder = compare_run(args, tmp, "folder", options, paths, 20)
            loss_of(args, folder, ["Stone", "Runner", "Sprayer", "Looker", "Memory"])
            run_folder(args, folder, options, paths, tmp)
    return finish("trace-replay against trace-battle")


if __name__ == "__main__":
    sys.exit(main())
