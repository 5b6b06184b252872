#!/usr/bin/env python3
"""Differential check of trace-report against a small independent model of the command.

Generates random and mutated sets of trace files from a seed, runs the built command on each
set and compares standard output, standard error and exit status exactly with what the model
says. The model reads the files one after another with Python's zlib binding; it knows
nothing of the command's threads, buffers or fast paths.

    trace_report_model.py --binary build/programs/trace_report/trace-report --cases 300 --seed 1
"""
import argparse
import os
import random
import struct
import subprocess
import sys
import tempfile
import zlib

MAX_RECORD_LENGTH = 80000
BLOCK_MAX = 13213          # largest compressed length, and largest content, of one block
EXEC_CODE_LIMIT = 151
MOV_I, DJN_F = 22, 24
OPCODES = "DAT SPL MOV DJN ADD JMZ SUB SEQ SNE SLT JMN JMP NOP MUL MOD DIV LDP STP".split()
MODIFIERS = "F A B AB BA X I".split()


class BlockFailure(Exception):
    def __init__(self, code, zlib_text=None):
        super().__init__(code)
        self.code = code
        self.zlib_text = zlib_text


class TraceFailure(Exception):
    pass


def uncompress(data):
    """zlib's uncompress() into a buffer of BLOCK_MAX bytes: (content, None) or (None, zError text)."""
    stream = zlib.decompressobj()
    try:
        content = stream.decompress(data, BLOCK_MAX)
        if stream.eof:
            return content, None
        if len(content) < BLOCK_MAX:
            return None, "data error"      # the input ended inside the stream
        more = stream.decompress(stream.unconsumed_tail, 1)
        if stream.eof and not more:
            return content, None
        return None, "buffer error"        # more content than the buffer holds
    except zlib.error:
        return None, "data error"


class Run:
    def __init__(self, n):
        self.n = n
        self.matrix = [[[0, 0] for _ in range(n)] for _ in range(n)]
        self.histogram = [0] * EXEC_CODE_LIMIT
        self.count = 0
        self.checksum = 0
        self.physical = 0
        self.logical = 0

    def analyze(self, data):
        pos = 0

        def read(k):
            nonlocal pos
            chunk = data[pos:pos + k]
            pos += len(chunk)
            return chunk

        field = read(4)
        if len(field) < 4:
            raise TraceFailure("x6")
        warrior = struct.unpack("<I", field)[0]
        if warrior >= self.n:
            raise TraceFailure("x8")
        while True:
            field = read(4)
            if len(field) < 4:
                return
            peer = struct.unpack("<I", field)[0]
            if peer >= self.n:
                raise TraceFailure("x9")
            field = read(4)
            if len(field) < 4:
                raise TraceFailure("x5")
            length = struct.unpack("<I", field)[0]
            if length > MAX_RECORD_LENGTH:
                raise TraceFailure("x4")
            record = bytearray()
            while True:
                field = read(8)
                if len(field) < 8:
                    break
                compressed_length = struct.unpack("<Q", field)[0]
                if compressed_length > BLOCK_MAX:
                    raise BlockFailure("d1")
                compressed = read(compressed_length)
                if len(compressed) < compressed_length:
                    raise BlockFailure("d2")
                content, error = uncompress(compressed)
                if error is not None:
                    raise BlockFailure("d3", error)
                self.physical += compressed_length
                self.logical += len(content)
                record += content
                if len(record) >= length:
                    break
            if len(record) != length:
                raise TraceFailure("read: %u != %u: x11" % (len(record), length))
            for i, code in enumerate(record):
                if code >= EXEC_CODE_LIMIT:
                    raise TraceFailure("%d = %d x7" % (i, code))
                if code == DJN_F:
                    self.matrix[warrior][peer][0] += 1
                elif code == MOV_I:
                    self.matrix[warrior][peer][1] += 1
                self.histogram[code] += 1
                self.count += 1
                self.checksum = (self.checksum + code) % 2**32

    def page(self, labels):
        def escape(text):
            for raw, ref in (("&", "&amp;"), ("<", "&lt;"), (">", "&gt;"), ('"', "&quot;"), ("'", "&#39;")):
                text = text.replace(raw, ref)
            return text

        def table(title, rows):
            return '<h2>%s</h2><table border="1">\n%s</table>\n' % (title, "".join(r + "\n" for r in rows))

        names = [escape(label) for label in labels]
        matrix = ["<tr><th></th>" + "".join("<th>%s</th>" % name for name in names) + "</tr>"]
        for r, name in enumerate(names):
            matrix.append("<tr><th>%s</th>" % name + "".join(
                "<td>djn.f:&nbsp;%d<br/>mov.i:&nbsp;%d</td>" % tuple(cell) for cell in self.matrix[r]) + "</tr>")
        frequency = ["<tr><th>%s</th><th>%s</th><td>%d</td></tr>" % (op, mod, self.histogram[j * 8 + m])
                     for j, op in enumerate(OPCODES) for m, mod in enumerate(MODIFIERS)
                     if self.histogram[j * 8 + m]]
        enquiry = ["<tr><th>Warrior</th><th>djn.f</th><th>mov.i</th></tr>"]
        sums = [sum(cell[0] for cell in row) for row in self.matrix], [sum(cell[1] for cell in row) for row in self.matrix]
        for r, name in enumerate(names):
            enquiry.append("<tr><th>%s</th><td>%d</td><td>%d</td></tr>" % (name, sums[0][r], sums[1][r]))
        enquiry.append("<tr><th>Sum:</th><td>%d</td><td>%d</td></tr>" % (sum(sums[0]), sum(sums[1])))
        summary = ["<tr><th>%s</th><td>%d</td></tr>" % row for row in (
            ("# instructions", self.count), ("checksum", self.checksum),
            ("physical bytes", self.physical), ("logical bytes", self.logical))]
        return ("<html>\n<body>\n<h1>RESULTS</h1>\n" + table("Enquiry Matrix", matrix) +
                table("Opcode Execution Frequency", frequency) + table("Enquiry", enquiry) +
                table("Summary", summary) + "</body>\n</html>\n")


def model(files):
    """files: list of (label, content), content None for a missing file and "dir" for a directory.
    Returns (stdout, stderr, exit status) as trace-report must produce them."""
    run = Run(len(files))
    for label, content in files:
        try:
            if content is None:
                return "%s: x3\n" % label, "", 1
            if content == "dir":
                raise TraceFailure("x6")   # opens, but reading it fails
            run.analyze(content)
        except TraceFailure as failure:
            return str(failure), "", 1
        except BlockFailure as failure:
            zlib_line = "Z_ERROR: %s\n" % failure.zlib_text if failure.zlib_text else ""
            return "", zlib_line + "\ncompress ERROR: %s\n" % failure.code, 1
    return run.page([label for label, _ in files]), "", 0


# ---- generating file sets

LABEL_MARKS = ["", "", "", "&", "<b>", "\"'", "a&amp;"]


def random_codes(rng, length):
    weights = rng.random()
    codes = bytearray()
    for _ in range(length):
        pick = rng.random()
        if pick < 0.3 * weights:
            codes.append(MOV_I)
        elif pick < 0.6 * weights:
            codes.append(DJN_F)
        else:
            codes.append(rng.randrange(EXEC_CODE_LIMIT))
    if length and rng.random() < 0.02:
        codes[rng.randrange(length)] = rng.randrange(EXEC_CODE_LIMIT, 256)
    return bytes(codes)


def block(rng, content):
    data = zlib.compress(content, rng.choice([-1, -1, 0, 1, 9]))
    return struct.pack("<Q", len(data)) + data


def random_record(rng, n):
    peer = rng.randrange(n) if rng.random() > 0.01 else rng.choice([n, n + 1, 2**32 - 1])
    length = rng.choice([0, rng.randrange(1, 40), rng.randrange(40, 600), rng.randrange(600, 30000),
                         MAX_RECORD_LENGTH if rng.random() < 0.1 else 5])
    content = random_codes(rng, length)
    # Cut into blocks of at most 12000 bytes at random places; the last block is never empty,
    # since a block after the record's last byte would be read as the next record's header.
    cuts = sorted(set(rng.randrange(1, length + 1) for _ in range(rng.randrange(0, 4) if length else 0)) |
                  set(range(12000, length, 12000)) | {length})
    pieces = [content[a:b] for a, b in zip([0] + cuts, cuts)]
    if rng.random() < 0.1:
        pieces.insert(rng.randrange(len(pieces)), b"")
    declared = length
    roll = rng.random()
    if roll < 0.02:
        declared = max(0, length + rng.choice([-3, -1, 1, 7]))
    elif roll < 0.03:
        declared = rng.choice([MAX_RECORD_LENGTH + 1, 2**32 - 1])
    out = struct.pack("<II", peer, declared) + b"".join(block(rng, piece) for piece in pieces)
    if length == 0 and rng.random() < 0.2:
        out = struct.pack("<II", peer, declared)   # no block: good only as the file's last record
    return out


def odd_block(rng):
    """A block near the limits: huge or off-by-one lengths, contents of 13213 and 13214 bytes."""
    kind = rng.randrange(5)
    if kind == 0:
        return struct.pack("<Q", rng.choice([BLOCK_MAX + 1, 2**32, 2**63, 2**64 - 1]))
    if kind == 1:
        data = zlib.compress(bytes([rng.randrange(EXEC_CODE_LIMIT)]) * rng.choice([BLOCK_MAX, BLOCK_MAX + 1]))
        return struct.pack("<Q", len(data)) + data
    if kind == 2:
        return struct.pack("<Q", 0)
    if kind == 3:
        data = zlib.compress(random_codes(rng, 20)) + b"junk"
        return struct.pack("<Q", len(data)) + data
    return struct.pack("<Q", BLOCK_MAX) + bytes(rng.randrange(256) for _ in range(rng.randrange(20)))


def random_trace(rng, n):
    index = rng.randrange(n) if rng.random() > 0.01 else rng.choice([n, 2**32 - 1])
    out = bytearray(struct.pack("<I", index))
    for _ in range(rng.choice([0, 1, 1, 2, 3, 5])):
        out += random_record(rng, n)
    roll = rng.random()
    if roll < 0.08:
        out += bytes(rng.randrange(256) for _ in range(rng.randrange(1, 4)))
    elif roll < 0.1:
        out += bytes(rng.randrange(256) for _ in range(rng.randrange(4, 8)))
    elif roll < 0.13:
        out += struct.pack("<II", rng.randrange(n), rng.randrange(1, 100)) + odd_block(rng)
    return bytes(out)


def mutate(rng, data):
    data = bytearray(data)
    for _ in range(rng.randrange(1, 4)):
        kind = rng.randrange(5)
        if kind == 0 and data:
            data[rng.randrange(len(data))] ^= 1 << rng.randrange(8)
        elif kind == 1:
            del data[rng.randrange(len(data) + 1):]
        elif kind == 2:
            at = rng.randrange(len(data) + 1)
            data[at:at] = bytes(rng.randrange(256) for _ in range(rng.randrange(1, 9)))
        elif kind == 3 and len(data) >= 4:
            at = rng.randrange(len(data) - 3)
            data[at:at + 4] = struct.pack("<I", rng.choice([0, 1, 80000, 80001, 13213, 13214, 2**31, 2**32 - 1]))
        elif kind == 4 and data:
            at = rng.randrange(len(data))
            del data[at:at + rng.randrange(1, 16)]
    return bytes(data)


def random_case(rng):
    n = rng.choice([1, 1, 2, 2, 3, 4, 6])
    files = []
    for i in range(n):
        label = "%d%s.trc" % (i, rng.choice(LABEL_MARKS))
        roll = rng.random()
        if roll < 0.01:
            files.append((label, None))
        elif roll < 0.02:
            files.append((label, "dir"))
        else:
            content = random_trace(rng, n)
            if rng.random() < 0.1:
                content = mutate(rng, content)
            files.append((label, content))
    return files


def run_case(binary, files, directory):
    for label, content in files:
        path = os.path.join(directory, label)
        if content == "dir":
            os.mkdir(path)
        elif content is not None:
            with open(path, "wb") as out:
                out.write(content)
    result = subprocess.run([binary] + [label for label, _ in files], cwd=directory, capture_output=True, timeout=120)
    return (result.stdout.decode("latin-1"), result.stderr.decode("latin-1"), result.returncode)


def describe(name, expected, actual):
    if expected == actual:
        return ""
    if len(expected) > 400 or len(actual) > 400:
        at = next((i for i, (a, b) in enumerate(zip(expected, actual)) if a != b), min(len(expected), len(actual)))
        expected, actual = expected[max(0, at - 100):at + 200], actual[max(0, at - 100):at + 200]
    return "  %s expected %r\n  %s got      %r\n" % (name, expected, name, actual)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--binary", required=True, help="the trace-report to check")
    parser.add_argument("--cases", type=int, default=300)
    parser.add_argument("--seed", type=int, default=1)
    parser.add_argument("--keep", help="copy the files of every failing case under this directory")
    args = parser.parse_args()
    binary = os.path.abspath(args.binary)

    failures = 0
    outcomes = {}
    for case in range(args.cases):
        rng = random.Random("%d/%d" % (args.seed, case))
        files = random_case(rng)
        expected = model(files)
        with tempfile.TemporaryDirectory(prefix="trace-report-diff-") as directory:
            actual = run_case(binary, files, directory)
            if actual != expected:
                failures += 1
                print("case %d (seed %d): %s" % (case, args.seed, " ".join(label for label, _ in files)))
                for name, e, a in zip(("stdout", "stderr", "status"), expected, actual):
                    sys.stdout.write(describe(name, str(e), str(a)))
                if args.keep:
                    kept = os.path.join(args.keep, "case-%d-%d" % (args.seed, case))
                    subprocess.run(["cp", "-r", directory, kept], check=True)
        kind = "page" if expected[2] == 0 else (expected[0] or expected[1]).strip().split(" ")[-1]
        outcomes[kind] = outcomes.get(kind, 0) + 1
    print("%d cases, %d failed; outcomes: %s" % (args.cases, failures, ", ".join(
        "%s %d" % item for item in sorted(outcomes.items()))))
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
