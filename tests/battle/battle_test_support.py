"""What the Python tests of trace-battle and trace-merge share: checks that collect failures,
running a command, and the files of a folder with their bytes."""
import os
import subprocess
import sys

FAILURES = []


def check(condition, what):
    if not condition:
        FAILURES.append(what)
        print("FAIL: " + what, file=sys.stderr)


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, check=False, **kwargs)


def tree(path):
    """Every file under path with its bytes."""
    found = {}
    for root, _, files in os.walk(path):
        for name in files:
            full = os.path.join(root, name)
            with open(full, "rb") as f:
                found[os.path.relpath(full, path)] = f.read()
    return found


def traces(path):
    """The trace files under path with their bytes."""
    return {name: data for name, data in tree(path).items() if name.endswith(".trc")}


def finish(what):
    """The exit status of a test: 1 after any failed check."""
    if FAILURES:
        print("%d checks failed" % len(FAILURES), file=sys.stderr)
        return 1
    print("all %s checks passed" % what)
    return 0
