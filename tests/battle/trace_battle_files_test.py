#!/usr/bin/env python3
"""Command tests of trace-battle's trace files in hard conditions: a run stopped by a signal
leaves the folder as it was and says so, and a run of more warriors than it may open files writes them all.

    trace_battle_files_test.py --battle build/.../trace-battle --report build/.../trace-report \
        --sources examples/source
"""
import argparse
import json
import os
import re
import resource
import signal
import subprocess
import sys
import tempfile
import time

from redtrace_test import check, finish, tree


def wait_for_play(folder, process):
    """Waits until the run has made its temporary trace files and a worker thread plays: with two
    workers, three tasks mean the main thread and at least one worker. False if it ended first."""
    while process.poll() is None:
        made = any(".trc.tmp" in name for name in os.listdir(folder))
        try:
            threads = len(os.listdir("/proc/%d/task" % process.pid))
        except FileNotFoundError:
            threads = 0
        if made and threads >= 3:
            return True
        time.sleep(0.01)
    return False


def interrupted_runs(args, tmp):
    warriors = [os.path.join(args.sources, n + ".red") for n in ["imp", "dwarf", "paper", "scanner"]]
    for number in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP):
        folder = os.path.join(tmp, "interrupted-%d" % number)
        os.makedirs(folder)
        previous = {"0-imp.trc": b"previous imp trace", "rounds.csv": b"previous log", "unrelated.txt": b"stays"}
        for name, content in previous.items():
            with open(os.path.join(folder, name), "wb") as f:
                f.write(content)
        # Far more rounds than the test waits for: the run is always stopped midway.
        process = subprocess.Popen([args.battle, "--rounds", "2000000", "--threads", "2", "--quiet", "--out", folder,
                                    "--rounds-log", os.path.join(folder, "rounds.csv")] + warriors, stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        started = wait_for_play(folder, process)
        check(started, "signal %d: the run ended before writing" % number)
        process.send_signal(number)
        out, err = process.communicate()
        check(process.returncode == 128 + number, "signal %d: exit status %r, %r" % (number, process.returncode, err))
        check(out == b"", "signal %d: results printed" % number)
        said = "trace-battle: interrupted (%s); %s and %s are as they were\n" % (
            signal.Signals(number).name, folder, os.path.join(folder, "rounds.csv"))
        check(err == said.encode(), "signal %d said %r" % (number, err))
        check(tree(folder) == previous, "signal %d left %r" % (number, sorted(tree(folder))))
    # Without files to write, Ctrl-C still ends the run with 130 and says that nothing was written.
    process = subprocess.Popen([args.battle, "--rounds", "2000000", "--threads", "2", "--quiet"] + warriors,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE, cwd=tmp)
    deadline = time.monotonic() + 60
    while process.poll() is None and len(os.listdir("/proc/%d/task" % process.pid)) < 3 and \
            time.monotonic() < deadline:
        time.sleep(0.01)
    process.send_signal(signal.SIGINT)
    out, err = process.communicate()
    check(process.returncode == 130 and out == b"" and err == b"trace-battle: interrupted (SIGINT); nothing was written\n",
          "SIGINT without files: %r %r" % (process.returncode, err))
    check(sorted(os.listdir(tmp)) == sorted("interrupted-%d" % n for n in (signal.SIGTERM, signal.SIGINT, signal.SIGHUP)),
          "files left in %r" % (sorted(os.listdir(tmp)),))


def limited_files(limit):
    def apply():
        resource.setrlimit(resource.RLIMIT_NOFILE, (limit, limit))
    return apply


def many_warriors(args, tmp):
    # Warriors of our own: bombers of different steps and imps of different strides.
    warriors = []
    for k in range(100):
        path = os.path.join(tmp, "w%03d.red" % k)
        with open(path, "w") as f:
            if k % 2 == 0:
                f.write(";assert 1\nstart add.ab #%d, bomb\n      mov.i bomb, @bomb\n      jmp start\n"
                        "bomb  dat #0, #0\nend start\n" % (4 + 2 * k))
            else:
                f.write(";assert 1\nstart mov.i 0, %d\nend start\n" % (1 + k % 7))
        warriors.append(path)
    folder = os.path.join(tmp, "many")
    run = subprocess.run([args.battle, "--cycles", "300", "--json", "--quiet", "--out", folder] + warriors,
                         capture_output=True, check=False, preexec_fn=limited_files(64))
    check(run.returncode == 0 and run.stderr == b"", "100 warriors under 64 files: %r" % (run.stderr[-300:],))
    names = sorted(os.listdir(folder))
    check(names == ["%02d-w%03d.trc" % (k, k) for k in range(100)] + ["battle.json", "rounds.csv"],
          "trace files %r" % (names[:5],))
    if run.returncode != 0:
        return
    executed = json.loads(run.stdout)["executed"]
    page = subprocess.run([args.report] + [os.path.join(folder, n) for n in names[:-2]], capture_output=True,
                          check=False)
    total = re.search(rb"<th># instructions</th><td>(\d+)</td>", page.stdout)
    check(page.returncode == 0 and total is not None and int(total.group(1)) == executed,
          "report total %r against %d executed" % (total and total.group(1), executed))
    check(executed > 100000, "executed %d" % executed)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--battle", required=True)
    parser.add_argument("--report", required=True)
    parser.add_argument("--sources", required=True)
    args = parser.parse_args()
    with tempfile.TemporaryDirectory() as tmp:
        interrupted_runs(args, tmp)
        many_warriors(args, tmp)
    return finish("trace file")


if __name__ == "__main__":
    sys.exit(main())
