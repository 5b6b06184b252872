#!/usr/bin/env python3
"""Writes the seed corpus of the battle fuzz target into corpus/battle (generated; run again to
refresh): pairings of the example warriors and a few hand-made ones, in the input layout that
battle_fuzzer.cpp describes.
"""
import os
import random
import struct

HERE = os.path.dirname(os.path.abspath(__file__))
WARRIORS = os.path.join(HERE, "..", "examples", "warriors")
OPCODES = "DAT SPL MOV DJN ADD JMZ SUB SEQ SNE SLT JMN JMP NOP MUL MOD DIV LDP STP".split()
MODIFIERS = "F A B AB BA X I".split()
MODES = "$#@<>*{}"


def parse(path, limit=16):
    """(instructions, start) of a load file: only the simple lines the examples use."""
    cells, start = [], 0
    for line in open(path):
        line = line.split(";")[0].strip()
        if not line or line.startswith(("END", "PIN")):
            continue
        if line.startswith("ORG"):
            start = int(line.split()[1])
            continue
        if line.startswith("START"):
            start = len(cells)
            line = line[5:].strip()
        op, rest = line.split(".", 1)
        mod, operands = rest.split(None, 1)
        a, b = [x.strip() for x in operands.split(",")]
        cells.append((OPCODES.index(op), MODIFIERS.index(mod), MODES.index(a[0]), MODES.index(b[0]),
                      int(a[1:]), int(b[1:])))
    return cells[:limit], min(start, limit - 1)


def encode(a, b, core_size=800, cycles=1999, processes=63, pspace=49, rounds=3, flags=0, seed=1):
    (cells_a, start_a), (cells_b, start_b) = a, b
    out = struct.pack("<HHBHBBBB", core_size - 1, cycles - 1, processes, pspace, rounds - 1,
                      (len(cells_a) - 1) | (len(cells_b) - 1) << 4, flags, seed)
    for cells, start in ((cells_a, start_a), (cells_b, start_b)):
        for k, (op, mod, am, bm, av, bv) in enumerate(cells):
            modes = am | bm << 3 | (0x80 if k == start else 0)
            out += struct.pack("<BBBHH", op, mod, modes, av % core_size, bv % core_size)
    return out


def main():
    directory = os.path.join(HERE, "corpus", "battle")
    os.makedirs(directory, exist_ok=True)
    names = sorted(n[:-4] for n in os.listdir(WARRIORS) if n.endswith(".red"))
    warriors = {n: parse(os.path.join(WARRIORS, n + ".red")) for n in names}
    seeds = {}
    for i, x in enumerate(names):
        y = names[(i + 3) % len(names)]
        seeds["%s_vs_%s" % (x, y)] = encode(warriors[x], warriors[y], flags=i & 15, seed=i)
    dat = ([(0, 0, 0, 0, 0, 0)], 0)
    seeds["dat_vs_imp_core_1"] = encode(dat, warriors["imp"], core_size=1, cycles=5)
    seeds["spl_at_limit"] = encode(([(1, 2, 0, 0, 0, 0)], 0), ([(1, 2, 0, 0, 0, 0)], 0), processes=0)
    seeds["pspace_shared"] = encode(warriors["switcher"], warriors["switcher"], flags=0b0111, rounds=4)
    rng = random.Random(1)
    for k in range(8):
        cells = [(rng.randrange(18), rng.randrange(7), rng.randrange(8), rng.randrange(8),
                  rng.randrange(-8, 8), rng.randrange(-8, 8)) for _ in range(rng.randint(1, 16))]
        seeds["random_%d" % k] = encode((cells, 0), (cells[::-1], 0), core_size=rng.randint(2, 64),
                                        flags=rng.randrange(16), seed=k)
    for name, data in seeds.items():
        with open(os.path.join(directory, name), "wb") as f:
            f.write(data)


if __name__ == "__main__":
    main()
