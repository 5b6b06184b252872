#!/usr/bin/env python3
"""warrior-tune --resume through the command: a run stopped by SIGINT keeps its checkpoint and
goes on from it to the same bytes as a run never stopped; a refining search goes on from a
checkpoint along the same path; a shard's CSV lends its variants to the whole run; and the
files it refuses: another run's, a damaged line, a checkpoint left behind.

    warrior_tune_resume_test.py --tune warrior-tune --sources examples/source
"""
import argparse
import os
import signal
import subprocess
import sys
import tempfile
import time

from tuned_warrior import opponents_in, write_tuned
from redtrace_test import check, finish, run

# Slow enough that the test always stops it midway: 60 variants of 3 x 600 rounds.
BATTLE = ["--quiet", "--threads", "2", "--preset", "tiny", "--rounds", "600", "--seed", "7"]
GRID = ["--vary", "STEP=2..40/2", "--vary", "GAP=0..4/2"]


def read(path):
    with open(path, "rb") as f:
        return f.read()


def write(path, data):
    with open(path, "wb") as f:
        f.write(data)


def lines(data):
    """The CSV's lines, each with its CRLF (no field here holds a line end)."""
    return [part + b"\r\n" for part in data.split(b"\r\n")[:-1]]


def outputs(folder, name):
    return ["--csv", os.path.join(folder, name + ".csv"), "--best", os.path.join(folder, name + ".red"),
            "--html", os.path.join(folder, name + ".html")]


def wait_for_rows(path, process, rows):
    """Until the checkpoint holds `rows` variants' lines (after the run's line and the header)."""
    deadline = time.monotonic() + 120
    while process.poll() is None and time.monotonic() < deadline:
        if os.path.exists(path) and read(path).count(b"\r\n") >= 2 + rows:
            return True
        time.sleep(0.005)
    return False


def stopped_and_resumed(args, base, source, opponents):
    """SIGINT after a few variants, then --resume: the same CSV, best warrior, page and standard
    output as the run never stopped, with --confirm played after the resumed search."""
    line = BATTLE + GRID + ["--confirm", "2"]
    reference = run([args.tune] + line + outputs(base, "reference") + [source] + opponents)
    check(reference.returncode == 0, "the reference run: %r" % reference.stderr)
    folder = os.path.join(base, "stopped")
    os.mkdir(folder)
    write(os.path.join(folder, "run.red"), b"a file that was there\n")
    command = [args.tune] + line + outputs(folder, "run") + [source] + opponents
    # SIGINT as a terminal's Ctrl-C sends it, not ignored whatever the test was started with.
    process = subprocess.Popen(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                               preexec_fn=lambda: signal.signal(signal.SIGINT, signal.SIG_DFL))
    partial = os.path.join(folder, "run.csv.partial")
    started = wait_for_rows(partial, process, 3)
    check(started, "the run played three variants before it ended")
    process.send_signal(signal.SIGINT)
    out, err = process.communicate()
    said = ("warrior-tune: interrupted (SIGINT); %s, %s and %s are as they were; the variants played are kept in "
            "%s: run the same line with --resume %s to go on\n" % (
                os.path.join(folder, "run.csv"), os.path.join(folder, "run.red"), os.path.join(folder, "run.html"),
                partial, partial))
    check(process.returncode == 130 and out == b"" and err == said.encode(),
          "stopped: %r %r %r" % (process.returncode, out, err))
    check(sorted(os.listdir(folder)) == ["run.csv.partial", "run.red"], "left %r" % sorted(os.listdir(folder)))
    check(read(os.path.join(folder, "run.red")) == b"a file that was there\n", "the file that was there is kept")
    held = lines(read(partial))
    check(3 + 2 <= len(held) < 60 + 2, "the checkpoint holds some of the variants: %d lines" % len(held))
    first = lines(read(os.path.join(base, "reference.csv")))[:2]
    check(held[:2] == [first[0], first[1].replace(b",confirm_score,confirm_std_error", b"")],
          "the checkpoint begins with the run's line and the header without the confirmation: %r" % held[:2])
    # A stop in the middle of a write leaves a line cut short: it is played again.
    write(partial, read(partial) + held[-1][:7])
    resumed = run(command + ["--resume", partial])
    check(resumed.returncode == 0, "resumed: %r" % resumed.stderr)
    for suffix in ("csv", "red", "html"):
        check(read(os.path.join(folder, "run." + suffix)) == read(os.path.join(base, "reference." + suffix)),
              "resumed: the same %s as the run never stopped" % suffix)
    check(resumed.stdout == reference.stdout, "resumed: the same standard output: %r" % resumed.stdout[:300])
    check(not os.path.exists(partial), "the checkpoint is removed when the run has its outputs")


def refine_from_checkpoint(args, base, source, opponents):
    """A refining search's variants held in any order: the same path, the same bytes."""
    line = BATTLE + ["--rounds", "40", "--search", "refine", "--budget", "16", "--vary", "STEP=2..60",
                     "--vary", "GAP=0..9"]
    reference = run([args.tune] + line + ["--csv", os.path.join(base, "refine.csv")] + [source] + opponents)
    check(reference.returncode == 0, "refine: %r" % reference.stderr)
    whole = lines(read(os.path.join(base, "refine.csv")))
    check(len(whole) == 2 + 16, "refine played its budget: %d lines" % len(whole))
    checkpoint = os.path.join(base, "refine_held.csv")
    write(checkpoint, b"".join(whole[:2] + list(reversed(whole[2:12]))))
    out = os.path.join(base, "refine_resumed.csv")
    resumed = run([args.tune] + line + ["--csv", out, "--resume", checkpoint] + [source] + opponents)
    check(resumed.returncode == 0 and resumed.stdout == reference.stdout, "refine resumed: %r" % resumed.stderr)
    check(read(out) == read(os.path.join(base, "refine.csv")), "refine resumed: the same CSV")
    check(os.path.exists(checkpoint) and not os.path.exists(out + ".partial"),
          "the file resumed from stays, the new checkpoint goes")


def score_fields(wins, losses, ties, points, rounds):
    """score, std_error and the opponents' scores as the CSV writes them."""
    n = wins + losses + ties
    mean = (3 * wins + ties) * 100.0 / n
    variance = max(0.0, (90000.0 * wins + 10000.0 * ties - n * mean * mean) / (n - 1))
    return ["%.2f" % mean, "%.2f" % ((variance / n) ** 0.5)] + ["%.2f" % (p * 100.0 / rounds) for p in points]


def shard_lends_its_variants(args, base, source, opponents):
    """The whole run goes on from shard 1/2's CSV: the shard's lines are taken as they are, not
    played again (a line changed in the shard's file shows in the whole run's)."""
    line = BATTLE + ["--rounds", "40"] + GRID
    reference = run([args.tune] + line + ["--csv", os.path.join(base, "whole.csv")] + [source] + opponents)
    shard = os.path.join(base, "shard1.csv")
    made = run([args.tune] + line + ["--shard", "1/2", "--csv", shard] + [source] + opponents)
    check(reference.returncode == 0 and made.returncode == 0, "whole and shard: %r %r" % (reference.stderr,
                                                                                          made.stderr))
    rows = lines(read(shard))
    # A win against the first opponent made a loss, every field kept in agreement.
    fields = rows[2].decode().rstrip("\r\n").split(",")
    wins, losses, ties = int(fields[4]) - 1, int(fields[5]) + 1, int(fields[6])
    points = [round(float(x) * 40 / 100) for x in fields[7:10]]
    points[0] -= 3
    changed = fields[:2] + score_fields(wins, losses, ties, points, 40)[:2] + [str(wins), str(losses), str(ties)] + \
        score_fields(wins, losses, ties, points, 40)[2:] + [""]
    changed_line = (",".join(changed) + "\r\n").encode()
    write(shard, b"".join(rows[:2] + [changed_line] + rows[3:]))
    out = os.path.join(base, "from_shard.csv")
    resumed = run([args.tune] + line + ["--csv", out, "--resume", shard] + [source] + opponents)
    check(resumed.returncode == 0, "from the shard: %r" % resumed.stderr)
    expected = [changed_line if r.startswith(changed_line.split(b",")[0] + b"," + changed_line.split(b",")[1] + b",")
                else r for r in lines(read(os.path.join(base, "whole.csv")))]
    check(lines(read(out)) == expected, "the shard's lines are reused as they are")
    check(expected != lines(read(os.path.join(base, "whole.csv"))), "the changed line is one of the run's")
    return line, shard


def refused(args, base, source, opponents, line, shard):
    """Another run's CSV and a file of no run are usage errors; a damaged line names its place."""
    out = os.path.join(base, "refused.csv")
    other = os.path.join(base, "other.csv")
    run([args.tune] + line + ["--seed", "8", "--csv", other] + [source] + opponents)
    damaged = os.path.join(base, "damaged.csv")
    rows = lines(read(shard))
    fields = rows[3].split(b",")
    fields[4] = str(int(fields[4]) + 1).encode()  # one more win than the rounds allow
    write(damaged, b"".join(rows[:3] + [b",".join(fields)] + rows[4:]))
    cases = [
        ([other], 2, "%s holds the variants of another tuning run" % other),
        ([source], 2, "%s is not a CSV of warrior-tune" % source),
        ([damaged], 1, "warrior-tune: %s:4: wins, losses and ties are not 120 rounds in all" % damaged),
        ([os.path.join(base, "none.csv")], 1, "none.csv"),
    ]
    for given, status, message in cases:
        result = run([args.tune] + line + ["--csv", out, "--resume"] + given + [source] + opponents)
        check(result.returncode == status and message in result.stderr.decode(),
              "--resume %r: %d %r" % (given, result.returncode, result.stderr[:300]))
        check(not os.path.exists(out) and not os.path.exists(out + ".partial"), "--resume %r wrote nothing" % given)
    # A checkpoint left behind is not overwritten by a run that does not go on from it.
    write(out + ".partial", b"left behind\n")
    result = run([args.tune] + line + ["--csv", out] + [source] + opponents)
    check(result.returncode == 2 and ("%s.partial is there from a run stopped before: give --resume %s.partial"
                                      % (out, out)) in result.stderr.decode(), "a checkpoint there: %r" % result.stderr)
    check(read(out + ".partial") == b"left behind\n", "the checkpoint there is kept")
    result = run([args.tune, "--resume", shard, "--merge", out, shard])
    check(result.returncode == 2 and "--resume goes on with a tuning run, not with --merge" in result.stderr.decode(),
          "--resume with --merge: %r" % result.stderr)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--tune", required=True)
    parser.add_argument("--sources", required=True)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as base:
        source = write_tuned(base)
        opponents = opponents_in(args.sources)
        stopped_and_resumed(args, base, source, opponents)
        refine_from_checkpoint(args, base, source, opponents)
        line, shard = shard_lends_its_variants(args, base, source, opponents)
        refused(args, base, source, opponents, line, shard)
    return finish("warrior-tune --resume")


if __name__ == "__main__":
    sys.exit(main())
