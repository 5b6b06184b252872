#!/usr/bin/env python3
"""The output rules of the commands that write files: "-" is standard output, a FIFO is written in
place for its reader, a symbolic link stays and its target is replaced, a rounds log that cannot
be written stops trace-battle and trace-merge before the run's folder changes, and an interrupted
trace-merge leaves no temporary file. Every output is a name inside a temporary folder.

    output_rules_test.py --battle .../trace-battle --merge .../trace-merge --replay .../trace-replay \
        --sources examples/source
"""
import argparse
import os
import signal
import subprocess
import sys
import tempfile
import threading
import time

from redtrace_test import check, finish, run

OPTIONS = ["--quiet", "--rounds", "3", "--cycles", "2000", "--seed", "5"]
HEADER = b"pairing,round,a,b,position,first,winner,executed_a,executed_b\n"


def listing(folder):
    """Every entry under folder: a file's bytes, or a tag for a link, FIFO or folder."""
    found = {}
    for root, dirs, files in os.walk(folder):
        for name in dirs + files:
            full = os.path.join(root, name)
            key = os.path.relpath(full, folder)
            if os.path.islink(full):
                found[key] = "-> " + os.readlink(full)
            elif os.path.isdir(full):
                found[key] = "<dir>"
            elif not os.path.isfile(full):
                found[key] = "<fifo>"
            else:
                with open(full, "rb") as f:
                    found[key] = f.read()
    return found


def read_fifo(path, into):
    """Starts a thread that reads the FIFO at path to its end into into[0]."""
    def reader():
        with open(path, "rb") as f:
            into.append(f.read())
    thread = threading.Thread(target=reader)
    thread.start()
    return thread


def single_files(args, tmp, warriors):
    """One command's single output file named as "-", a FIFO and a link gives the bytes of a file."""
    folder = os.path.join(tmp, "single")
    os.makedirs(os.path.join(folder, "far"))
    battle = [args.battle] + OPTIONS
    plain = run(battle + ["--rounds-log", "plain.csv"] + warriors, cwd=folder)
    with open(os.path.join(folder, "plain.csv"), "rb") as f:
        log = f.read()
    check(plain.returncode == 0 and log.startswith(HEADER) and log.count(b"\n") == 1 + 3 * 3,
          "rounds log to a file: %r" % (plain.stderr,))

    dashed = run(battle + ["--rounds-log", "-"] + warriors, cwd=folder)
    check(dashed.returncode == 0 and dashed.stdout == log + plain.stdout,
          "--rounds-log -: the log and then the table on standard output: %r" % (dashed.stdout[:200],))

    replay = [args.replay, "--rounds", "3", "--cycles", "2000", "--seed", "5", "--pairing", "0,1", "--round", "1"]
    page_run = run(replay + ["--html", "page.html"] + warriors[:2], cwd=folder)
    with open(os.path.join(folder, "page.html"), "rb") as f:
        page = f.read()
    check(page_run.returncode == 0 and page.startswith(b"<!DOCTYPE html>"), "page to a file: %r" % (page_run.stderr,))
    dashed = run(replay + ["--html", "-"] + warriors[:2], cwd=folder)
    check(dashed.returncode == 0 and dashed.stdout == page, "--html -: the page on standard output")
    check(not os.path.lexists(os.path.join(folder, "-")), "a file named - was made")

    for command, name, want in [(battle + ["--rounds-log"], "log", log + plain.stdout),
                                (replay + ["--html"], "page", page)]:
        # A FIFO: its reader gets the bytes and it stays a FIFO.
        fifo = os.path.join(folder, name + ".fifo")
        os.mkfifo(fifo)
        got = []
        reader = read_fifo(fifo, got)
        ran = run(command + [fifo] + (warriors if name == "log" else warriors[:2]), cwd=folder)
        reader.join(60)
        check(ran.returncode == 0 and got and got[0] + (ran.stdout if name == "log" else b"") == want,
              "%s to a FIFO: %r" % (name, ran.stderr))
        # A link to a link: both stay, the final target is replaced, nothing is left beside any of them.
        target = os.path.join(folder, "far", name + ".target")
        with open(target, "wb") as f:
            f.write(b"old")
        os.symlink(target, os.path.join(folder, name + ".hop"))
        os.symlink(name + ".hop", os.path.join(folder, name + ".link"))
        ran = run(command + [name + ".link"] + (warriors if name == "log" else warriors[:2]), cwd=folder)
        with open(target, "rb") as f:
            written = f.read()
        check(ran.returncode == 0 and written + (ran.stdout if name == "log" else b"") == want,
              "%s through a link: %r" % (name, ran.stderr))
        check(os.readlink(os.path.join(folder, name + ".link")) == name + ".hop"
              and os.readlink(os.path.join(folder, name + ".hop")) == target, name + ": the links changed")
    left = sorted(n for n in os.listdir(folder) + os.listdir(os.path.join(folder, "far")) if ".tmp" in n)
    check(left == [], "temporary files left: %r" % (left,))


def shards(args, cwd, warriors):
    folders = []
    for k in range(2):
        folder = "s%d" % k
        ran = run([args.battle] + OPTIONS + ["--shard", "%d/2" % k, "--out", folder, "--rounds-log",
                                             folder + "/rounds.csv"] + warriors, cwd=cwd)
        check(ran.returncode == 0, "shard %d: %r" % (k, ran.stderr))
        folders.append(folder)
    return folders


def log_is_a_folder(args, tmp, warriors):
    """A rounds log named by a folder: the run's folder keeps its files and gets no new one."""
    folder = os.path.join(tmp, "folder-log")
    os.makedirs(os.path.join(folder, "D"))
    ran = run([args.battle] + OPTIONS + ["--out", "out"] + warriors, cwd=folder)
    check(ran.returncode == 0, "first run: %r" % (ran.stderr,))
    folders = shards(args, folder, warriors)
    ran = run([args.merge, "merged"] + folders, cwd=folder)
    check(ran.returncode == 0, "first merge: %r" % (ran.stderr,))
    before = listing(folder)
    for program, command in [("trace-battle", [args.battle] + OPTIONS[:-1] + ["6", "--out", "out",
                                                                                "--rounds-log", "D"] + warriors),
                             ("trace-merge", [args.merge, "--rounds-log", "D", "merged"] + folders)]:
        ran = run(command, cwd=folder)
        check(ran.returncode == 1 and ran.stderr == ("%s: cannot write rounds log D: Is a directory\n" % program).encode()
              and ran.stdout == b"", "%s with a folder as rounds log: %r" % (program, ran.stderr))
        check(listing(folder) == before, "%s changed the run's folder: %r" % (program, sorted(listing(folder))))


def interrupted_merge(args, tmp, warriors):
    """A merge held in open() by a FIFO given as its rounds log, its OUT files made under temporary
    names, then SIGTERM: OUT as it was, no temporary file anywhere. (A shard's own rounds log is a
    regular file of its folder: a FIFO there is refused before anything is opened.)"""
    folder = os.path.join(tmp, "interrupted-merge")
    os.makedirs(os.path.join(folder, "logs"))
    folders = shards(args, folder, warriors)
    ran = run([args.merge, "--rounds-log", "logs/rounds.csv", "out"] + folders, cwd=folder)
    check(ran.returncode == 0, "first merge: %r" % (ran.stderr,))
    os.mkfifo(os.path.join(folder, "logs", "fifo"))
    before = listing(folder)
    process = subprocess.Popen([args.merge, "--rounds-log", "logs/fifo", "out"] + folders, cwd=folder,
                               stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    deadline = time.monotonic() + 60
    waiting = lambda: not any(".tmp" in n for n in os.listdir(os.path.join(folder, "out")))  # noqa: E731
    while process.poll() is None and waiting() and time.monotonic() < deadline:
        time.sleep(0.01)
    time.sleep(0.2)  # on to the FIFO's open
    if process.poll() is not None:
        check(False, "the merge ended before it was held: %r" % (process.communicate()[1],))
        return
    process.send_signal(signal.SIGTERM)
    out, err = process.communicate()
    check(process.returncode == 143 and out == b"", "SIGTERM: exit status %r, %r" % (process.returncode, err))
    check(err == b"trace-merge: interrupted (SIGTERM); out and logs/fifo are as they were\n",
          "SIGTERM said %r" % (err,))
    check(listing(folder) == before, "an interrupted merge left %r" % (sorted(set(listing(folder)) - set(before)),))
    os.remove(os.path.join(folder, "s1", "rounds.csv"))
    os.mkfifo(os.path.join(folder, "s1", "rounds.csv"))
    ran = run([args.merge, "out"] + folders, cwd=folder)
    check(ran.returncode == 1 and b"s1/rounds.csv: not a regular file" in ran.stderr, "a FIFO as a shard's log: %r"
          % (ran.stderr,))


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--battle", required=True)
    parser.add_argument("--merge", required=True)
    parser.add_argument("--replay", required=True)
    parser.add_argument("--sources", required=True)
    args = parser.parse_args()
    warriors = [os.path.join(args.sources, n + ".red") for n in ["imp", "dwarf", "paper"]]
    with tempfile.TemporaryDirectory() as tmp:
        single_files(args, tmp, warriors)
        log_is_a_folder(args, tmp, warriors)
        interrupted_merge(args, tmp, warriors)
    return finish("output rule")


if __name__ == "__main__":
    sys.exit(main())
