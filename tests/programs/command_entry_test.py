#!/usr/bin/env python3
"""The command entry as every command meets it: what --help, --version and a usage error end
with, and text from outside (file names, warrior names, a run's record) shown on the terminal
without the bytes a terminal acts on.

    command_entry_test.py trace-battle=PATH trace-merge=PATH ... (each command and its program)
"""
import json
import os
import subprocess
import sys
import tempfile

from redtrace_test.checks import FAILURES, check

ESC = "\x1b"
OVERRIDE = "\u202e"  # right-to-left override
# What a terminal must never receive from outside text: ESC and the other C0 controls, the raw
# 8-bit CSI byte, C1 controls written in UTF-8 and the bidirectional overrides and isolates.
UNSAFE = [bytes([c]) for c in range(0x20) if c != 0x0A] + [b"\x7f", b"\x9b"] + [
    chr(c).encode() for c in list(range(0x80, 0xA0)) + list(range(0x202A, 0x202F)) + list(range(0x2066, 0x206A))]


def run(command, args, cwd):
    return subprocess.run([command] + args, cwd=cwd, input=b"", capture_output=True, timeout=120)


def check_terminal_safe(output, what):
    for bad in UNSAFE:
        check(bad not in output, "%s: %r reaches the terminal in %r" % (what, bad, output[:300]))


def write(path, text):
    with open(path, "wb") as f:
        f.write(text if isinstance(text, bytes) else text.encode())


def parse_outcomes(programs, tmp):
    """Each command ends after --help and --version with 0 and after a usage error with 2."""
    commands = ["trace-battle", "trace-merge", "trace-replay", "trace-stats", "warrior-asm", "warrior-list",
                "warrior-tune"]
    # (arguments, exit status, standard output starts with, standard error starts with)
    rows = [
        (["--help"], 0, "usage: {0} ", ""),
        (["-h"], 0, "usage: {0} ", ""),
        (["--version"], 0, "{0} ", ""),
        (["--help", "--version"], 0, "usage: {0} ", ""),  # help first
        (["--version", "--bogus"], 2, "", "{0}: unknown option '--bogus'\nusage: {0} "),
        (["--help", "--bogus=1"], 2, "", "{0}: unknown option '--bogus'\nusage: {0} "),
        (["--help=yes"], 2, "", "{0}: option '--help' takes no value\nusage: {0} "),
        ([], 2, "", "{0}: "),  # no operands
    ]
    for command in commands:
        path = programs[command]
        for args, status, out_start, err_start in rows:
            result = run(path, args, tmp)
            what = "%s %s" % (command, " ".join(args))
            check(result.returncode == status, "%s: exit status %d, not %d" % (what, result.returncode, status))
            out, err = result.stdout.decode(), result.stderr.decode()
            check(out.startswith(out_start.format(command)), "%s: standard output %r" % (what, out[:80]))
            check(err.startswith(err_start.format(command)), "%s: standard error %r" % (what, err[:120]))
            if status == 0:
                check(err == "", "%s: standard error %r" % (what, err[:80]))
            if args[:1] == ["--version"] and status == 0:
                check(out.count("\n") == 1, "%s: one line, not %r" % (what, out))
            if status == 2:
                # The usage follows the message: the same text --help prints.
                help_text = run(path, ["--help"], tmp).stdout.decode()
                check(err.endswith(help_text), "%s: the usage after the message" % what)
    # trace-report takes no options: every word is a trace file, so --help is a file it cannot open.
    result = run(programs["trace-report"], ["--help"], tmp)
    check(result.returncode == 1 and result.stdout == b"--help: x3\n",
          "trace-report --help: %d %r" % (result.returncode, result.stdout))


def warrior_source(name=None):
    lines = [";redcode-94"] + ([";name " + name] if name is not None else []) + ["MOV.I $0, $1", "END", ""]
    return "\n".join(lines).encode("utf-8", "surrogateescape")


def battle_results(programs, tmp):
    """Warrior names from file names and from ;name lines in the results table."""
    folder = os.path.join(tmp, "table")
    os.mkdir(folder)
    files = [ESC + "[2J" + OVERRIDE + "clear.red", "csi.red", "c1.red"]
    write(os.path.join(folder, files[0]), warrior_source())
    # The ;name filter keeps bytes of 0x80 and above: a raw CSI byte, and U+009B in UTF-8.
    write(os.path.join(folder, files[1]), b";redcode-94\n;name raw\x9b" b"31mcsi\nMOV.I $0, $1\nEND\n")
    write(os.path.join(folder, files[2]), b";redcode-94\n;name c1\xc2\x9b" b"31m\xe2\x81\xa6x\nMOV.I $0, $1\nEND\n")
    battle = programs["trace-battle"]
    result = run(battle, ["--rounds", "1", "--threads", "1", "--quiet"] + files, folder)
    check(result.returncode == 0, "trace-battle: exit status %d %r" % (result.returncode, result.stderr))
    check_terminal_safe(result.stdout, "trace-battle's table")
    check_terminal_safe(result.stderr, "trace-battle's warnings")
    for shown in [b"\\x1b[2J\\u202eclear", b"raw\\x9b31mcsi", b"c1\\u009b31m\\u2066x"]:
        check(shown in result.stdout, "trace-battle's table shows %r: %r" % (shown, result.stdout))
    # The benchmark table too.
    result = run(battle, ["--rounds", "1", "--threads", "1", "--quiet", "--challenger", files[0]] + files[1:], folder)
    check(result.returncode == 0, "trace-battle --challenger: exit status %d" % result.returncode)
    check_terminal_safe(result.stdout, "trace-battle's benchmark table")
    check(b"challenger 0 \\x1b[2J\\u202eclear" in result.stdout, "benchmark table: %r" % result.stdout)
    # JSON keeps its own escapes: the names come back as they were.
    result = run(battle, ["--rounds", "1", "--threads", "1", "--quiet", "--json"] + files, folder)
    names = [w["name"] for w in json.loads(result.stdout)["warriors"]]
    check(any(ESC + "[2J" + OVERRIDE in n for n in names), "--json names: %r" % names)


def report_lines(programs, tmp):
    """trace-report's line for a file it cannot open: ordinary names keep their bytes."""
    report = programs["trace-report"]
    cases = [
        ("plain.trc", b"plain.trc: x3\n"),
        ("caf\u00e9 & <b>.trc", "caf\u00e9 & <b>.trc: x3\n".encode()),
        (ESC + "[2J" + OVERRIDE + "x.trc", b"\\x1b[2J\\u202ex.trc: x3\n"),
        ("tab\there\\.trc", b"tab\\there\\.trc: x3\n"),  # the format is fixed: a backslash stays
        (os.fsdecode(b"caf\xe9.trc"), b"caf\xe9.trc: x3\n"),  # so does a Latin-1 name
    ]
    for name, line in cases:
        result = run(report, [name], tmp)
        check(result.returncode == 1 and result.stdout == line,
              "trace-report %r: %d %r, not %r" % (name, result.returncode, result.stdout, line))
    result = run(report, [os.fsdecode(b"raw\x9b" b"2J.trc")], tmp)
    check(result.stdout == b"raw\\x9b2J.trc: x3\n", "trace-report raw CSI byte: %r" % result.stdout)


def loader_messages(programs, tmp):
    """warrior-list's loader messages keep their bytes but for what a terminal acts on."""
    folder = os.path.join(tmp, "loads")
    os.mkdir(folder)
    write(os.path.join(folder, "esc.load"), ESC + "[2JMOV.I $0, $1\n")
    write(os.path.join(folder, "csi.load"), b"\x9b" b"2JMOV.I $0, $1\n")
    cases = [
        (["esc.load"], b"esc.load:1: token '\\x1b' not an opcode\n"),
        ([ESC + "[2J" + OVERRIDE + ".load"], b"can't open file \\x1b[2J\\u202e.load: No such file or directory\n"),
    ]
    for args, err in cases:
        result = run(programs["warrior-list"], args, folder)
        check(result.returncode == 1 and result.stderr == err,
              "warrior-list %r: %d %r, not %r" % (args, result.returncode, result.stderr, err))
    result = run(programs["warrior-list"], ["csi.load"], folder)
    check(result.returncode == 1, "warrior-list csi.load: exit status %d" % result.returncode)
    check_terminal_safe(result.stderr, "warrior-list's loader message")


def run_messages(programs, tmp):
    """trace-replay's and trace-merge's messages that name a record's file or trace."""
    folder = os.path.join(tmp, "run")
    os.mkdir(folder)
    files = [ESC + "]0;title" + "\x07" + OVERRIDE + "a.red", "b.red", "c.red"]
    for name in files:
        write(os.path.join(folder, name), warrior_source())
    battle = programs["trace-battle"]
    common = ["--rounds", "2", "--threads", "1", "--quiet"]
    for args in [["--out", "whole"], ["--shard", "0/2", "--out", "s0"], ["--shard", "1/2", "--out", "s1"]]:
        result = run(battle, common + args + files, folder)
        check(result.returncode == 0, "trace-battle %s: %d %r" % (args, result.returncode, result.stderr))

    # The warrior file changed since the run: the replay plays the record's load-file text, and
    # reads no warrior file.
    write(os.path.join(folder, files[0]), warrior_source("changed"))
    result = run(programs["trace-replay"], ["whole"], folder)
    check(result.returncode == 0, "trace-replay with a changed file: exit status %d %r" % (result.returncode,
                                                                                        result.stderr))

    # A record whose load-file text is crafted (written by hand, as anyone can): the loader's
    # message names the member and shows the text's bytes safely.
    with open(os.path.join(folder, "whole", "battle.json"), "rb") as f:
        record = json.load(f)
    record["warriors"][0]["load_file_text"] = ESC + "[31mMOV.I $0, $1\n"
    write(os.path.join(folder, "whole", "battle.json"), json.dumps(record))
    result = run(programs["trace-replay"], ["--pairing", "0,1", "whole"], folder)
    check(result.returncode == 1, "trace-replay with a crafted record: exit status %d" % result.returncode)
    check_terminal_safe(result.stderr, "trace-replay's message on a crafted record")
    check(result.stderr == b"trace-replay: whole/battle.json: warriors[0].load_file_text:1: token '\\x1b' not an "
          b"opcode\n", "trace-replay on a crafted record: %r" % result.stderr)

    # A shard's trace is missing: trace-merge names it.
    traces = [n for n in os.listdir(os.path.join(folder, "s0")) if n.endswith(".trc") and ESC in n]
    check(len(traces) == 1, "the shard's trace named after the warrior file: %r" % traces)
    for name in traces:
        os.remove(os.path.join(folder, "s0", name))
    result = run(programs["trace-merge"], ["merged", "s0", "s1"], folder)
    check(result.returncode == 1, "trace-merge with a missing trace: exit status %d" % result.returncode)
    check_terminal_safe(result.stderr, "trace-merge's message")
    check(b"\\x1b]0;title\\x07\\u202ea" in result.stderr, "trace-merge's message: %r" % result.stderr)

    # A shard record naming a trace that is not its warrior's name.
    path = os.path.join(folder, "s1", "battle.json")
    with open(path, "rb") as f:
        record = json.load(f)
    record["warriors"][0]["trace"] = ESC + "[2Jother.trc"
    write(path, json.dumps(record))
    result = run(programs["trace-merge"], ["merged", "s0", "s1"], folder)
    check(result.returncode == 1, "trace-merge with a crafted record: exit status %d" % result.returncode)
    check_terminal_safe(result.stderr, "trace-merge's message on a crafted record")


def main():
    programs = {}
    for word in sys.argv[1:]:
        name, _, path = word.partition("=")
        programs[name] = os.path.abspath(path)
    with tempfile.TemporaryDirectory() as tmp:
        parse_outcomes(programs, tmp)
        battle_results(programs, tmp)
        report_lines(programs, tmp)
        loader_messages(programs, tmp)
        run_messages(programs, tmp)
    if FAILURES:
        print("%d failures" % len(FAILURES), file=sys.stderr)
        return 1
    print("command entry: all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
