#!/usr/bin/env python3
"""warrior-asm on crafted sources, each beside a source of the same meaning without the
repetition: the crafted one ends, accepted or refused with FILE:LINE messages, in at most 1 s of
CPU and 64 MiB of peak memory over its plain twin, under an address-space limit and a time-out.

    crafted_source_test.py --asm build/.../warrior-asm [--sanitized]

--sanitized (an ASan build) drops the address-space limit, which ASan's reserved shadow memory
cannot live under, and allows ten times the CPU time.
"""
import argparse
import os
import re
import resource
import subprocess
import sys
import tempfile
import time

MIB = 1 << 20
ADDRESS_SPACE = 512 * MIB  # the limit each run lives under
TIME_OUT = 30              # seconds of wall-clock time before a run counts as hung


def sources():
    """(name, crafted, plain) triples; plain is the crafted source with each FOR count 1."""
    # A 2 KB EQU text, four times over in a second EQU, 30 times in all in a third: 60 KB after
    # substitution.
    base = "(" + "+".join(["1"] * 1000) + ")"
    head = ";redcode-94\n;assert 1\nb EQU " + base + "\nq EQU b+b+b+b\ny EQU q+q+q+q+" + "+".join(["b"] * 14) + "\n"
    empty = ";redcode-94\n;assert 1\ne0 EQU\n" + "".join("e%d EQU e%d\n" % (k, k - 1) for k in range(1, 60)) + \
        "z EQU " + " ".join(["e59"] * 2000) + "\n"
    cases = [
        ("org_in_for", head + "FOR %d\nORG y\nROF\ndat 0, 0\n"),
        ("org_with_counter", head + "i FOR %d\nORG y+i-i\nROF\ndat 0, 0\n"),
        ("assert_with_counter", head + "i FOR %d\n;assert y+i\nROF\ndat 0, 0\n"),
        ("empty_texts", empty + "FOR %d\nORG z 0\nROF\ndat 0, 0\n"),
        ("line_too_long", head + "w EQU y+y\nFOR %d\nORG w\nROF\ndat 0, 0\n"),
        ("labels_from_counter", ";redcode-94\n;assert 1\ni FOR %d\nlabel&i\nROF\ndat 0, 0\n"),
    ]
    return [(name, text % 70000, text % 1) for name, text in cases]


def run(asm, path, sanitized):
    """Runs warrior-asm on `path`: (exit status, standard error, CPU seconds, peak RSS bytes)."""
    def limits():
        if not sanitized:
            resource.setrlimit(resource.RLIMIT_AS, (ADDRESS_SPACE, ADDRESS_SPACE))
        resource.setrlimit(resource.RLIMIT_CPU, (TIME_OUT, TIME_OUT))

    with open(path + ".out", "wb") as out, open(path + ".err", "wb") as err:
        process = subprocess.Popen([asm, path], stdout=out, stderr=err, preexec_fn=limits)
        deadline = time.monotonic() + TIME_OUT
        while True:
            pid, status, usage = os.wait4(process.pid, os.WNOHANG)
            if pid != 0:
                break
            if time.monotonic() > deadline:
                process.kill()
                pid, status, usage = os.wait4(process.pid, 0)
                break
            time.sleep(0.01)
        process.returncode = os.waitstatus_to_exitcode(status)
    with open(path + ".err", "rb") as err:
        stderr = err.read().decode("utf-8", "replace")
    return process.returncode, stderr, usage.ru_utime + usage.ru_stime, usage.ru_maxrss * 1024


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--asm", required=True)
    parser.add_argument("--sanitized", action="store_true")
    args = parser.parse_args()
    cpu_allowed = 10.0 if args.sanitized else 1.0
    failures = []
    with tempfile.TemporaryDirectory() as tmp:
        for name, crafted, plain in sources():
            paths = {}
            for kind, text in (("crafted", crafted), ("plain", plain)):
                paths[kind] = os.path.join(tmp, "%s-%s.red" % (name, kind))
                with open(paths[kind], "w") as f:
                    f.write(text)
            plain_status, plain_err, plain_cpu, plain_rss = run(args.asm, paths["plain"], args.sanitized)
            status, err, cpu, rss = run(args.asm, paths["crafted"], args.sanitized)
            if plain_status not in (0, 1):
                failures.append("%s: the plain twin ended with %d: %r" % (name, plain_status, plain_err[:300]))
            if status not in (0, 1):
                failures.append("%s: ended with %d (a signal, the time-out or the memory limit): %r"
                                % (name, status, err[:300]))
                continue
            line = re.compile(re.escape(paths["crafted"]) + r"(:\d+)?: ")
            lines = err.splitlines()
            if status == 1 and (not lines or not all(line.match(l) for l in lines)):
                failures.append("%s: refused without FILE:LINE messages: %r" % (name, err[:300]))
            if cpu > plain_cpu + cpu_allowed:
                failures.append("%s: %.2f s of CPU against %.2f s for its plain twin" % (name, cpu, plain_cpu))
            if rss > plain_rss + 64 * MIB:
                failures.append("%s: peak memory %d MiB against %d MiB for its plain twin"
                                % (name, rss // MIB, plain_rss // MIB))
            print("%s: exit %d, %.3f s and %d MiB (plain %.3f s, %d MiB)"
                  % (name, status, cpu, rss // MIB, plain_cpu, plain_rss // MIB))
    for failure in failures:
        print("FAILED:", failure)
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
