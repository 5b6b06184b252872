#!/usr/bin/env python3
"""Writes the seed corpora of the fuzz targets into corpus/ (generated; run again to refresh).

trace_report inputs are one to three trace files joined by "<EOF>"; load_file inputs are two
bytes of core_size less one (little-endian) and the text of a load file; assembler inputs are
the same two bytes, one byte of the max length less one, and a source text.
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SEPARATOR = b"<EOF>"


def block(content):
    data = zlib.compress(bytes(content), 6)
    return struct.pack("<Q", len(data)) + data


def raw_block(length, data):
    return struct.pack("<Q", length) + data


def record(peer, content, pieces=None, length=None):
    content = bytes(content)
    if pieces is None:
        pieces = [content[i:i + 12000] for i in range(0, len(content), 12000)] or [b""]
    out = struct.pack("<II", peer, len(content) if length is None else length)
    return out + b"".join(block(piece) for piece in pieces)


def header(index):
    return struct.pack("<I", index)


LOOP = bytes([22, 24, 0, 150, 65, 7, 144] * 3)

TRACE_SEEDS = {
    "one_file": [header(0) + record(0, LOOP)],
    "two_files_crossed": [header(0) + record(1, LOOP) + record(0, [24] * 40),
                          header(1) + record(0, [22, 22, 24])],
    "three_files_empty_block_inside": [
        header(2) + record(0, b"\x16\x18\x16", pieces=[b"\x16", b"", b"\x18\x16"]),
        header(0) + record(2, b""),
        header(1) + record(1, LOOP) + b"\x01\x02\x03"],
    "long_record": [header(0) + record(0, bytes(i % 151 for i in range(80000)))],
    "header_only_and_empty": [header(0), b""],
    "record_length_80001": [header(0) + struct.pack("<II", 0, 80001)],
    "no_record_length": [header(0) + struct.pack("<I", 0) + b"\x05"],
    "warrior_index_out_of_range": [header(1)],
    "peer_index_out_of_range": [header(0) + record(7, LOOP)],
    "code_151": [header(0) + record(0, [22, 24, 151, 3])],
    "too_few_bytes": [header(0) + record(0, b"\x01\x02\x03", length=10)],
    "too_many_bytes": [header(0) + record(0, bytes(20), length=10)],
    "block_length_too_large": [header(0) + struct.pack("<II", 0, 4) + raw_block(13214, b"")],
    "block_truncated": [header(0) + struct.pack("<II", 0, 4) + raw_block(100, b"\x78\x9c")],
    "block_corrupt": [header(0) + struct.pack("<II", 0, 4) + raw_block(6, b"\x78\x9c\xff\xff\xff\xff")],
    "zero_length_then_record": [header(0) + record(0, b"") + record(0, LOOP)],
}

LOAD_SEEDS = {
    "dwarf": (7999, open(os.path.join(HERE, "..", "examples", "warriors", "dwarf.red"), "rb").read()),
    "gate": (7999, open(os.path.join(HERE, "..", "examples", "warriors", "gate.red"), "rb").read()),
    "every_opcode": (99, b"".join(b"%s.%s %c%d, %c%d\n" % (op, mod, a, i - 50, b, 0x10 + i)
                                  for i, (op, mod, a, b) in enumerate(zip(
                                      b"DAT SPL MOV DJN ADD JMZ SUB SEQ CMP SNE SLT JMN JMP NOP MUL MOD DIV LDP STP".split(),
                                      b"F A B AB BA X I F A B AB BA X I F A B AB BA".split(),
                                      b"$#@<>*{}$#@<>*{}$#@",
                                      b"}{*><@#$}{*><@#$}{*")))),
    "numbers": (0, b"program x\nmov.i $0x7fffffff, #-010\nstart jmp.b $99999999999999999999, $-0X1f\n"
                   b"ORG START\nPIN -1 ; negative\norg 1 trailing\nEND 7\nnot read\n"),
    "hundred_and_one": (7999, b"DAT.F #0, #0\n" * 101),
    "syntax_error_label": (7999, b"loop MOV.I $0, $1\n"),
    "syntax_error_plus": (7999, b"MOV.I $1+2, $0\n"),
    "nul_and_high_bytes": (7999, b"MOV.I $0, $1 ;\x00 junk\n\xc3\xa9\xff\n"),
    "long_comment_line": (7999, b";" + b"x" * 300 + b"MOV.I $0, $1\nMOV.I $0, $1\n"),
    "start_outside": (7999, b"ORG 3\nDAT.F #0, #0\n"),
}



def example_source(stem):
    return open(os.path.join(HERE, "..", "examples", "source", stem + ".red"), "rb").read()


# A 2 KB EQU text, 30 times over in y: 60 KB after substitution.
CRAFTED_HEAD = (b"b EQU (" + b"+".join([b"1"] * 1000) + b")\nq EQU b+b+b+b\ny EQU q+q+q+q+" + b"+".join([b"b"] * 14) + b"\n")

ASSEMBLER_SEEDS = {
    "imp": (7999, 99, example_source("imp")),
    "dwarf": (7999, 99, example_source("dwarf")),
    "gate": (7999, 99, example_source("gate")),
    "spiral": (7999, 99, example_source("spiral")),
    "switcher": (7999, 99, example_source("switcher")),
    "dwarf_load_file": (7999, 99, open(os.path.join(HERE, "..", "examples", "warriors", "dwarf.red"), "rb").read()),
    "for_equ_labels": (799, 199, b";redcode-94\n;name seed\n;assert CORESIZE == 800\nstep EQU 4\n"
                                 b"two EQU mov 0, 1\n    EQU jmp -1\n"
                                 b"top\ni FOR 3\nj FOR 2\nx&i&j dat i*step, j\nROF\nROF\ntwo\n"
                                 b"FOR 0\nany text\nROF\nspl.ab {x0101, }top\nslt #1, <2\n"
                                 b"start jmz *top, >-1\nPIN CURLINE*2\nEND start\n"),
    "operators": (7999, 99, b"dat 1+2*3-4/2%3, (1<2)==(3>=3)\ndat !0&&1||0, -(-5)!=+5\n"
                            b"dat 0x1F, 010\ndat 9223372036854775807+1, -1<=0\n"),
    "errors": (7999, 99, b"mvo 0\nmov.q 1\nmov %1\ndat 1/0\njmp nowhere\nx dat 0\nx dat 0\nROF\n"
                         b"a EQU b\nb EQU a\ndat a\nFOR 2\n"),
    "bytes_and_redcode_lines": (99, 9, b"head\x00er\n;redcode\ndat 1 ;\xc3\xa9\n\xff dat\n;redcode x\nnot read\n"),
    "hostile_for": (7999, 99, b"FOR 1000000\nx\nROF\ndat 0\n"),
    # EQU texts that expand far, used again and again by FOR blocks: the expansion budget ends them.
    "equ_60k_org_in_for": (7999, 99, CRAFTED_HEAD + b"FOR 70000\nORG y\nROF\ndat 0\n"),
    "equ_60k_assert_with_counter": (7999, 99, CRAFTED_HEAD + b"i FOR 70000\n;assert y+i\nROF\ndat 0\n"),
    "equ_beyond_line_in_for": (7999, 99, CRAFTED_HEAD + b"w EQU y+y\nFOR 70000\nORG w\nROF\ndat 0\n"),
    "equ_empty_texts_in_nested_for": (7999, 99, b"e0 EQU\n" + b"".join(b"e%d EQU e%d\n" % (k, k - 1) for k in range(1, 60)) +
                                      b"z EQU " + b" ".join([b"e59"] * 2000) + b"\nFOR 300\nFOR 300\ndat z 0\nROF\nROF\n"),
}


def write(directory, name, data):
    path = os.path.join(HERE, "corpus", directory, "seed-" + name)
    with open(path, "wb") as out:
        out.write(data)


def main():
    for name, files in TRACE_SEEDS.items():
        write("trace_report", name, SEPARATOR.join(files))
    for name, (core_less_one, text) in LOAD_SEEDS.items():
        write("load_file", name, struct.pack("<H", core_less_one) + text)
    for name, (core_less_one, length_less_one, text) in ASSEMBLER_SEEDS.items():
        write("assembler", name, struct.pack("<HB", core_less_one, length_less_one) + text)


if __name__ == "__main__":
    main()
