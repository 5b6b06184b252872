"""Checks that collect failures instead of stopping at the first, the exit status they make, and
running a command with its output captured."""
import subprocess
import sys

FAILURES = []


def check(condition, what):
    if not condition:
        FAILURES.append(what)
        print("FAIL: " + what, file=sys.stderr)


def run(args, **kwargs):
    return subprocess.run(args, capture_output=True, check=False, **kwargs)


def finish(what):
    """The exit status of a test: 1 after any failed check."""
    if FAILURES:
        print("%d checks failed" % len(FAILURES), file=sys.stderr)
        return 1
    print("all %s checks passed" % what)
    return 0
