#!/usr/bin/env python3
"""Writes the tiny trace files under fixtures/ that the trace-report and trace-stats command tests read.

The files in fixtures/ are generated: edit this script and run it again instead of editing them.
Each holds one case; zlib here is Python's binding of the same library the command uses.
"""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.join(HERE, "fixtures")


def u32(value):
    return struct.pack("<I", value)


def block(content):
    data = zlib.compress(bytes(content))
    return struct.pack("<Q", len(data)) + data


def raw_block(length, data):
    return struct.pack("<Q", length) + bytes(data)


def record(peer, content, length=None):
    content = bytes(content)
    if length is None:
        length = len(content)
    out = u32(peer) + u32(length)
    for at in range(0, len(content), 12000):
        out += block(content[at:at + 12000])
    return out


def loop(size, codes):
    return bytes(codes[(i + i // 31) % len(codes)] for i in range(size))


FIXTURES = {
    # two warriors of a run: each file's index is its place on the command line
    "w0.trc": u32(0) + record(0, loop(300, [22, 24, 2, 0])) + record(1, loop(15000, [22, 59, 88])),
    "w1.trc": u32(1) + record(0, loop(40, [24, 24, 11, 140])) + record(1, b""),
    "header_only.trc": u32(0),
    "a&b.trc": u32(0),
    "empty.trc": b"",
    "short_header.trc": b"\x00\x00",
    "x4_length_80001.trc": u32(0) + u32(0) + u32(80001),
    "x5_no_length.trc": u32(0) + u32(0) + b"\x01",
    "x7_code_151.trc": u32(0) + record(0, [1, 2, 3, 4, 5, 151, 6]),
    "x8_warrior_index.trc": u32(7),
    "x9_peer_index.trc": u32(0) + u32(7) + u32(1) + block([1]),
    "x11_too_few.trc": u32(0) + record(0, [1, 2, 3], length=10),
    "x11_too_many.trc": u32(0) + record(0, [1] * 20, length=10),
    "d1_length.trc": u32(0) + u32(0) + u32(5) + raw_block(13214, b""),
    "d2_truncated.trc": (u32(0) + record(0, [9] * 50))[:-3],
    "d3_corrupt.trc": u32(0) + u32(0) + u32(4) + raw_block(6, b"\x78\x9c\xff\xff\xff\xff"),
}


def main():
    os.makedirs(OUT, exist_ok=True)
    for name, content in FIXTURES.items():
        with open(os.path.join(OUT, name), "wb") as f:
            f.write(content)


if __name__ == "__main__":
    main()
